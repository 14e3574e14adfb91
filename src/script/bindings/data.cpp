/*
 * Gives scripts the game's data: locale texts, formations, calendars, string helpers, SQLite
 * databases and XML files. Most entries forward to native classes, and the helpers before the
 * tables reshape calls whose C++ form does not suit a script, such as output arguments or an XML
 * callback. SQL with values takes the longest path: Value<SqlArguments> reads the Lua table into
 * native values or a reason why not, then executeBound or filterBound runs the statement or logs
 * that reason and refuses it.
 */
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "data/Calendar.h"
#include "data/FormationManager.h"
#include "data/LocaleStringManager.h"
#include "data/SqliteDB.h"
#include "data/StringHelper.h"
#include "data/XmlReader.h"
#include "engine/lua/Handler.h"
#include "script/bindings/Bindings.h"

using namespace engine::lua;

namespace {

// The values of a bound statement as a script gave them; `why` names what could not be bound.
struct SqlArguments {
    // In placeholder order, with element 0 for the first `?`; a nil is held as std::monostate.
    SqliteDB::Values values;
    // Empty as long as all values read can be bound. Once it is set, values may be cut short and
    // must not be run.
    std::string why;
};

// SQLite's default limit of placeholders in one statement: a bigger count is a script's mistake, not
// an array to allocate.
constexpr double kMaxSqlValues = 32766;

// Turns the Lua value at stack slot i into a SQL value. index is its place in the script's array
// and serves only the message. For a type that cannot be bound it sets why and returns the same
// result as for nil, so the caller has to look at why to tell the two apart.
SqliteDB::Value sqlValueOf(lua_State* L, int i, size_t index, std::string& why) {
    switch (lua_type(L, i)) {
        case LUA_TNIL:
            return std::monostate{};
        case LUA_TBOOLEAN:
            return int64_t{lua_toboolean(L, i) ? 1 : 0};
        case LUA_TNUMBER: {
            const double x = lua_tonumber(L, i);
            // Whole numbers in the 64-bit range bind as integers, so 3 compares equal to an INTEGER 3.
            if (std::trunc(x) == x && x >= -9223372036854775808.0 && x < 9223372036854775808.0)
                return static_cast<int64_t>(x);
            // Fractions such as 2.5, numbers outside the range, infinities and NaN stay doubles.
            // The upper bound is exclusive because 2^63 does not fit int64_t and casting it would
            // be undefined.
            return x;
        }
        case LUA_TSTRING: {
            size_t size = 0;
            const char* text = lua_tolstring(L, i, &size);
            // The size goes along so that a string with zero bytes inside is kept whole.
            return std::string(text, size);
        }
        default:
            why = "value " + std::to_string(index) + " is a " + lua_typename(L, lua_type(L, i)) +
                  ": bind strings, numbers, booleans or nil";
            return std::monostate{};
    }
}

// A table's length is unreliable once it holds nils, so the count is its field n when it has one,
// else its highest index; the nils up to the count bind as NULL.
void readSqlArguments(lua_State* L, int i, SqlArguments& out) {
    // nil counts as no values, not as a mistake.
    if (lua_isnil(L, i)) return;
    if (!lua_istable(L, i)) {
        out.why = std::string("the values are a ") + lua_typename(L, lua_type(L, i)) + ", not a table";
        return;
    }
    double highest = 0;
    std::optional<double> n;
    // The nil key starts the lua_next walk. The pushes move the stack top, so i has to be an
    // absolute index.
    lua_pushnil(L);
    while (lua_next(L, i) != 0) {
        // The type is tested before the key is converted, because lua_tostring would turn a number
        // key into a string in place and confuse lua_next.
        const int keyType = lua_type(L, -2);
        const double key = keyType == LUA_TNUMBER ? lua_tonumber(L, -2) : 0;
        if (keyType == LUA_TNUMBER && key >= 1 && std::trunc(key) == key) {
            // Gaps are allowed: {"a", nil, 7} has the keys 1 and 3, so highest ends at 3 and slot
            // 2 is later read as nil.
            highest = std::max(highest, key);
        } else if (keyType == LUA_TSTRING && std::string_view(lua_tostring(L, -2)) == "n" &&
                   lua_type(L, -1) == LUA_TNUMBER) {
            n = lua_tonumber(L, -1);
        } else {
            out.why = "the values hold a key that is not an index";
            // The walk ends here, so the key is dropped along with the value.
            lua_pop(L, 2);
            return;
        }
        // Only the value goes; lua_next needs the key to find the next one.
        lua_pop(L, 1);
    }
    // n can raise the count but not lower it: {"a", n = 3} gives "a" and two NULLs, while {"a",
    // "b", n = 1} is refused because highest is 2. A NaN is refused too, since it never equals its
    // own truncation.
    if (n && (*n < 0 || std::trunc(*n) != *n || *n < highest)) {
        out.why = "n is not the count of the values";
        return;
    }
    const double count = n ? *n : highest;
    // Tested before the cast and the loop below, so {[1000000] = 1} or an infinite n stops here
    // without filling a vector. Exactly 32766 values still pass.
    if (count > kMaxSqlValues) {
        out.why = "more values than a statement can take";
        return;
    }
    // The first value that cannot be bound ends the loop, so why names the lowest such index.
    for (size_t k = 1; k <= static_cast<size_t>(count) && out.why.empty(); ++k) {
        lua_rawgeti(L, i, static_cast<int>(k));
        out.values.push_back(sqlValueOf(L, lua_gettop(L), k, out.why));
        lua_pop(L, 1);
    }
}

// Runs the statement only when all its values could be read, so that none goes out with part of
// them. Otherwise the script gets SQLITE_MISUSE back, as if SQLite itself had turned the call
// down.
int executeBound(SqliteDB* db, const std::string& sql, const SqlArguments& arguments) {
    if (!arguments.why.empty()) {
        SqliteDB::logFailure("execute sql", SQLITE_MISUSE, arguments.why.c_str());
        return SQLITE_MISUSE;
    }
    return db->execute(sql, arguments.values);
}

// Makes the same check as executeBound, but rows leave no room for a result code: a refused query
// returns an empty list, just like one that matched nothing, and only the log line tells them
// apart.
SqliteDB::Rows filterBound(SqliteDB* db, const std::string& sql, const SqlArguments& arguments) {
    if (!arguments.why.empty()) {
        SqliteDB::logFailure("filter", SQLITE_MISUSE, arguments.why.c_str());
        return {};
    }
    return db->filter(sql, arguments.values);
}

}  // namespace

// Always converts: what does not bind is reported by the call, with its log line, not dropped silently.
template <>
struct engine::lua::Value<SqlArguments> {
    static bool get(lua_State* L, int i, SqlArguments& out) {
        // Starts from a fresh object, so that no values or reason from an earlier read remain.
        out = SqlArguments{};
        readSqlArguments(L, i, out);
        return true;
    }
};
template <>
struct engine::lua::detail::TypeDoc<SqlArguments> {
    static std::string text() { return "array of SQL values"; }
};

namespace {

// Script-made calendars follow the engine's deferred release, like every created object.
Calendar* newCalendar(std::optional<int32_t> seconds) {
    // Only a missing argument takes the default constructor; 0 is a value like any other and goes
    // to the constructor with seconds.
    return engine::autoreleased(seconds ? new Calendar(*seconds) : new Calendar());
}

// Collects the native call's three output arguments in a tuple, so that a script can take them as
// results.
std::tuple<int32_t, int32_t, int32_t> convertSecondToTimer(int32_t seconds) {
    int32_t hours = 0, minutes = 0, secs = 0;
    Calendar::ConvertSecondToTimer(seconds, hours, minutes, secs);
    return {hours, minutes, secs};
}

std::vector<std::string> split(const std::string& text, const std::string& separators) {
    std::vector<std::string> pieces;
    StringHelper::split(text, separators, pieces);
    return pieces;
}

// The function is called once per child element of the root, then let go.
bool parseXML(lua_State* L, const std::string& path, LuaFunction fn) {
    // The lambda below borrows this local handler by reference, so the reader must make its calls
    // before parseXML returns and must not keep the lambda.
    const Handler handler(L, fn);
    return XmlReader::parseXML(path, [&](XmlNode* node) { handler.call(ObjectAs{node, "XmlNode"}); });
}

constexpr const char* kXmlPathNote =
    "a relative path is looked up in the download folder, the data folder, the assets folder, then "
    "the download folder's and the assets folder's script/ (the first file found); an absolute path "
    "is read as it stands; nil when the file cannot be read or does not parse";

}  // namespace

// getLocaleString fixes the native call's second argument, so scripts pass the key alone.
const LuaClass kLocaleStringManagerClass = luaClass<LocaleStringManager>(
    "LocaleStringManager", "engine.Ref", doc("The player's language's texts, looked up by key."),
    {
        {"getInstance", classFn(&LocaleStringManager::getInstance)},
        {"getLocaleString",
         [](LocaleStringManager* m, const char* key) { return m->getLocaleString(key, ""); }},
    });

const LuaClass kFormationManagerClass = luaClass<FormationManager>(
    "FormationManager", "engine.Ref", doc("The army formations the game data defines."),
    {
        {"getInstance", classFn(&FormationManager::getInstance)},
        {"findById", &FormationManager::findById},
        {"getAvailableFormations", &FormationManager::getAvailableFormations},
    });

const LuaClass kFormationClass = luaClass<Formation>(
    "Formation", "engine.Ref", doc("One army formation: its id, name and slot configuration."),
    {
        {"getId", &Formation::getId},
        {"getName", &Formation::getName},
        {"getConfigs", &Formation::getConfigs},
        {"getConfigIndexes", &Formation::getConfigIndexes},
    });

const LuaClass kCalendarClass = luaClass<Calendar>(
    "Calendar", "engine.Ref",
    doc("Dates and times: the current time, formatting, server time and start-up time."),
    {
        {"new", native("Calendar"), classFn(newCalendar)},
        {"create", classFn(&Calendar::create)},
        {"toFormatString",
         [](Calendar* c, std::optional<std::string> format) {
             // Without a format the native class applies its own default, which is therefore not
             // repeated here.
             return format ? c->toFormatString(*format) : c->toFormatString();
         }},
        {"toLocaleString", &Calendar::toLocaleString},
        {"ConvertSecondToTimerString", classFn(&Calendar::ConvertSecondToTimerString)},
        {"ConvertSecondToTimer", classFn(convertSecondToTimer),
         classFn([](int32_t seconds, LuaAny, LuaAny, LuaAny) { return convertSecondToTimer(seconds); }),
         doc("hours, minutes, seconds; the native form's three outputs may be "
             "passed too and are ignored")},
        {"getStartupTime", classFn(&Calendar::getStartupTime)},
        {"getStartupTimeInMills", classFn(&Calendar::getStartupTimeInMills)},
        {"initStartupTime", classFn(&Calendar::initStartupTime)},
    });

const LuaClass kStringHelperClass = luaClass<StringHelper>(
    "StringHelper", "engine.Ref", doc("Text helpers: splitting a string and its hash value."),
    {
        {"split", classFn(split)},
    });

// A plain global, called as getHashValue(text) and not through StringHelper; its script name
// differs from the native one.
const LuaGlobalFunction kGetHashValueFunction{"getHashValue", native("BKDRHash"),
                                              [](const char* text) { return BKDRHash(text); }};

// execute and filter each have a form with the SQL alone and one with values. Because
// Value<SqlArguments> accepts whatever it is given, a wrong second argument such as a string still
// reaches executeBound or filterBound and is reported there.
const LuaClass kSqliteDBClass = luaClass<SqliteDB>(
    "SqliteDB", "", doc("The game's SQLite databases: opening one and running queries with bound arguments."),
    {
        {"init", classFn([](const char* name) { return SqliteDB::init(name); })},
        {"getDatabase", classFn([](const char* name) { return SqliteDB::getDatabase(name); }),
         doc("the open database of that name: the copy installed by `init`, else one found among the "
             "packaged files, opened read-only (a write returns 8), else a new one in the writable "
             "folder; nil when it cannot be opened")},
        {"execute", [](SqliteDB* db, const std::string& sql) { return db->execute(sql); }, executeBound,
         doc("the statements' result code (0 is success). With values: one statement, whose `?` "
             "placeholders take the values in order, as data, never as SQL (strings as text, numbers, "
             "booleans as 1 and 0, nil as NULL). A nil inside the array binds NULL; when the last "
             "values are nil, give the count as `n`: `{name, nil, n = 2}`. A count other than the "
             "placeholders' is 25 (SQLITE_RANGE), a second statement or a value of another type 21 "
             "(SQLITE_MISUSE), each logged as `execute sql error:CODE`")},
        {"filter", [](SqliteDB* db, const std::string& sql) { return db->filter(sql); }, filterBound,
         doc("every result row, each a table of column name to text (NULL as \"\"). With values: "
             "bound as for `execute`; a failure is logged as `filter error:CODE` and returns the rows "
             "read before it")},
    });

const LuaClass kXmlNodeClass = luaClass<XmlNode>(
    "XmlNode", "engine.Ref", doc("One element of a parsed XML file: its attributes and child elements."),
    {
        {"getAttributes", &XmlNode::getAttributes},
        {"getAttribute", &XmlNode::getAttribute},
        {"getElements",
         [](XmlNode* n, std::optional<std::string> name) {
             // A missing name goes on as null, which no string from a script can be mistaken for.
             return n->getElements(name ? name->c_str() : nullptr);
         }},
    });

const LuaClass kXmlDocumentClass = luaClass<XmlDocument>(
    "XmlDocument", "engine.Ref", doc("A parsed XML file; its root element is an XmlNode."),
    {
        {"getRootElement", &XmlDocument::getRootElement},
    });

const LuaClass kXmlReaderClass = luaClass<XmlReader>(
    "XmlReader", "", doc("Reads XML files of the assets into XmlDocument objects, or element by element."),
    {
        {"loadXML", classFn(&XmlReader::loadXML), doc(kXmlPathNote)},
        {"parseXML", classFn(parseXML), callback("element: XmlNode"),
         doc("(path, function): the function is called "
             "once per child element of the root, in "
             "order, with an XmlNode valid only during "
             "the call; false when the file cannot be "
             "read or does not parse. The path resolves "
             "as loadXML's")},
    });

// The tags, not the positions here, decide when an entry registers: the formation classes and
// getHashValue wait for the second group, and Calendar for the third, after both manual groups.
const BindingList kDataBindings = {
    {BindingGroup::FrameworkManual, kLocaleStringManagerClass},
    {BindingGroup::FrameworkManual, kStringHelperClass},
    {BindingGroup::FrameworkManual, kSqliteDBClass},
    {BindingGroup::FrameworkManual, kXmlNodeClass},
    {BindingGroup::FrameworkManual, kXmlDocumentClass},
    {BindingGroup::FrameworkManual, kXmlReaderClass},
    {BindingGroup::GameManual, kFormationManagerClass},
    {BindingGroup::GameManual, kFormationClass},
    {BindingGroup::GameManual, kGetHashValueFunction},
    {BindingGroup::Framework, kCalendarClass},
};

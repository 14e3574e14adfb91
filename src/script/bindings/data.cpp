#include <optional>
#include <string>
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

// Script-made calendars follow the engine's deferred release, like every created object.
Calendar* newCalendar(std::optional<int32_t> seconds) {
    return engine::autoreleased(seconds ? new Calendar(*seconds) : new Calendar());
}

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
    const Handler handler(L, fn);
    return XmlReader::parseXML(path, [&](XmlNode* node) { handler.call(ObjectAs{node, "XmlNode"}); });
}

}  // namespace

const LuaClass kLocaleStringManagerClass = luaClass<LocaleStringManager>(
    "LocaleStringManager", "engine.Ref",
    {
        {"getInstance", classFn(&LocaleStringManager::getInstance)},
        {"getLocaleString",
         [](LocaleStringManager* m, const char* key) { return m->getLocaleString(key, ""); }},
    });

const LuaClass kFormationManagerClass =
    luaClass<FormationManager>("FormationManager", "engine.Ref",
                               {
                                   {"getInstance", classFn(&FormationManager::getInstance)},
                                   {"findById", &FormationManager::findById},
                                   {"getAvailableFormations", &FormationManager::getAvailableFormations},
                               });

const LuaClass kFormationClass = luaClass<Formation>("Formation", "engine.Ref",
                                                     {
                                                         {"getId", &Formation::getId},
                                                         {"getName", &Formation::getName},
                                                         {"getConfigs", &Formation::getConfigs},
                                                         {"getConfigIndexes", &Formation::getConfigIndexes},
                                                     });

const LuaClass kCalendarClass = luaClass<Calendar>(
    "Calendar", "engine.Ref",
    {
        {"new", native("Calendar"), classFn(newCalendar)},
        {"create", classFn(&Calendar::create)},
        {"toFormatString",
         [](Calendar* c, std::optional<std::string> format) {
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

const LuaClass kStringHelperClass = luaClass<StringHelper>("StringHelper", "engine.Ref",
                                                           {
                                                               {"split", classFn(split)},
                                                           });

const LuaGlobalFunction kGetHashValueFunction{"getHashValue", native("BKDRHash"),
                                              [](const char* text) { return BKDRHash(text); }};

const LuaClass kSqliteDBClass = luaClass<SqliteDB>(
    "SqliteDB", "",
    {
        {"init", classFn([](const char* name) { return SqliteDB::init(name); })},
        {"getDatabase", classFn([](const char* name) { return SqliteDB::getDatabase(name); }),
         doc("the open database of that name: the copy installed by `init`, else one found among the "
             "packaged files, opened read-only (a write returns 8), else a new one in the writable "
             "folder; nil when it cannot be opened")},
        {"execute", &SqliteDB::execute},
        {"filter", [](SqliteDB* db, const std::string& sql) { return db->filter(sql); }},
    });

const LuaClass kXmlNodeClass =
    luaClass<XmlNode>("XmlNode", "engine.Ref",
                      {
                          {"getAttributes", &XmlNode::getAttributes},
                          {"getAttribute", &XmlNode::getAttribute},
                          {"getElements",
                           [](XmlNode* n, std::optional<std::string> name) {
                               return n->getElements(name ? name->c_str() : nullptr);
                           }},
                      });

const LuaClass kXmlDocumentClass = luaClass<XmlDocument>("XmlDocument", "engine.Ref",
                                                         {
                                                             {"getRootElement", &XmlDocument::getRootElement},
                                                         });

const LuaClass kXmlReaderClass = luaClass<XmlReader>("XmlReader", "",
                                                     {
                                                         {"loadXML", classFn(&XmlReader::loadXML)},
                                                         {"parseXML", classFn(parseXML)},
                                                     });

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

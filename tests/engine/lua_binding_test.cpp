// The binding toolkit: declarative tables turned into script methods with the system's checks.
#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "LuaFixture.h"
#include "engine/base/Strict.h"
#include "engine/lua/LuaBinding.h"

namespace {

using namespace engine::lua;

// The native class behind the script methods. Its plain fields let a test see whether a call
// reached native code and with which converted arguments.
class Gadget : public engine::Ref {
public:
    static Gadget* create() { return engine::autoreleased(new Gadget); }
    void setValue(int32_t v) { value = v; }
    int32_t getValue() const { return value; }

    int32_t value = 0;
    std::map<int32_t, int32_t> map;
    std::vector<int32_t> list;
};
class SubGadget : public Gadget {};
class UnboundGadget : public SubGadget {};  // reaches scripts as its nearest bound base

// Each row holds the script name, optionally a name given through native, and one callable for
// each overload. A callable's own parameters decide which argument counts are accepted and how
// each one is converted. The names also build the error texts: prefix, class and method give
// lua_test_Gadget_getValue. Log lines use the script name, not the one given to native, as in
// "twice has wrong number of arguments".
const LuaClass kGadget = luaClass<Gadget>(
    "Gadget", "engine.Ref",
    {
        {"create", classFn(&Gadget::create)},
        {"setValue", &Gadget::setValue},
        {"getValue", &Gadget::getValue},
        {"setNumber", native("setValue"),
         [](Gadget* g, double v) { g->setValue(static_cast<int32_t>(v * 10)); }},
        {"setMap", [](Gadget* g, const std::map<int32_t, int32_t>& m) { g->map = m; }},
        {"getMap", [](Gadget* g) { return g->map; }},
        {"setList", [](Gadget* g, const std::vector<int32_t>& l) { g->list = l; }},
        {"getList", [](Gadget* g) { return g->list; }},
        {"range", [](Gadget*, int a, std::optional<int> b) { return std::tuple(a, b.value_or(-1)); }},
        {"add", [](Gadget* g, int a) { return g->value + a; },
         [](Gadget* g, int a, int b) { return g->value + a + b; }},
        {"kind", [](Gadget*, LuaAny v) { return std::string(lua_typename(v.L, v.type())); }},
        {"fail", [](Gadget*) -> int { throw std::runtime_error("out of gadgets"); }},
        {"twin", [](Gadget* g) { return g; }},
        {"listen", [](Gadget* g, LuaFunction f, int n) { g->value = n; },
         [](Gadget* g, LuaFunction f, std::optional<LuaFunction> other, int n) { g->value = n; }},
        {"pushTwo",
         [](Gadget*, lua_State* L) {
             // A callable that takes the lua_State pushes its results itself and must return
             // exactly how many it pushed.
             lua_pushnumber(L, 1);
             lua_pushstring(L, "two");
             return LuaResults{2};
         }},
    });
// The base is given by its script name, without the prefix; this link is what lets a SubGadget
// answer setValue.
const LuaClass kSubGadget =
    luaClass<SubGadget>("SubGadget", "Gadget", {{"sub", [](SubGadget*) { return true; }}});
const LuaGlobalFunction kTwice{"twice", native("doubleIt"), [](int v) { return 2 * v; }};

class LuaBindingTest : public enginetest::LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        registerClasses(L, "lua_test_", {&kGadget, &kSubGadget});
        registerFunctions(L, "lua_test_", {&kTwice});
        gadget = new Gadget;
        // Scripts hold no reference of their own: the only one is that of the fixture, so
        // releasing gadget destroys the object even while g still names it.
        engine::LuaStack::pushObject(L, gadget, "Gadget");
        lua_setglobal(L, "g");
    }
    void TearDown() override {
        LuaTest::TearDown();
        // Null when a test has already released the object itself.
        if (gadget) gadget->release();
    }
    Gadget* gadget = nullptr;
};

// One script with its expected outcome. The result is compared as text, and a script error appears
// as text beginning with "error: ".
struct Case {
    const char* body;
    const char* result;
    const char* logLine;  // expected log line, or null for none
};

TEST_F(LuaBindingTest, MethodsCheckCountsAndConvertArguments) {
    // Numbers are cut towards zero (2.9 gives 2, -2.9 gives -2) and held within the range of
    // int32, so -1e12 gives -2147483648. setNumber(0.25) stores 0.25 * 10 = 2.5, cut to 2. A list
    // or map with one bad element is refused as a whole, so the list set before stays {4}.
    // select('#', ...) counts results, which tells no result from a nil. A wrong count is logged
    // with the smallest accepted number, so add, which takes one or two arguments, reports 1.
    const std::vector<Case> cases = {
        {"g:setValue(5) return g:getValue()", "5", nullptr},
        {"g:setValue(2.9) return g:getValue()", "2", nullptr},
        {"g:setValue(-2.9) return g:getValue()", "-2", nullptr},
        {"g:setValue(-1e12) return g:getValue()", "-2147483648", nullptr},
        {"g:setValue('7') return g:getValue()", "7", nullptr},
        // A value that does not convert: no call, no result, no error.
        {"g:setValue(1) g:setValue({}) return g:getValue()", "1", nullptr},
        {"g:setValue(1) g:setValue('x') return g:getValue()", "1", nullptr},
        {"return select('#', g:setValue({}))", "0", nullptr},
        {"g:setValue(1) g:setValue() return g:getValue()", "1",
         "setValue has wrong number of arguments: 0, was expecting 1 "},
        {"g:setValue(1) g:setValue(2, 3) return g:getValue()", "1",
         "setValue has wrong number of arguments: 2, was expecting 1 "},
        {"g:setNumber(0.25) return g:getValue()", "2", nullptr},
        {"local a, b = g:range(3) return a .. ',' .. b", "3,-1", nullptr},
        {"local a, b = g:range(3, 4) return a .. ',' .. b", "3,4", nullptr},
        {"local a, b = g:range(3, nil) return a .. ',' .. b", "3,-1", nullptr},
        {"return select('#', g:range())", "0", "range has wrong number of arguments: 0, was expecting 1 "},
        {"g:setValue(10) return g:add(1)", "11", nullptr},
        {"g:setValue(10) return g:add(1, 2)", "13", nullptr},
        {"return g:add(1, 2, 3)", "nil", "add has wrong number of arguments: 3, was expecting 1 "},
        {"return g:kind({})", "table", nullptr},
        {"return twice(21)", "42", nullptr},
        {"return twice()", "nil", "twice has wrong number of arguments: 0, was expecting 1 "},
        {"g:setList({4, 5, 6}) return table.concat(g:getList(), ',')", "4,5,6", nullptr},
        {"g:setList({4}) g:setList({1, 'x'}) return table.concat(g:getList(), ',')", "4", nullptr},
        {"g:setList({4}) g:setList(9) return table.concat(g:getList(), ',')", "4", nullptr},
        {"local m = (g:setMap({[1.9] = 3, [-2.5] = 4.7}) or g:getMap()) return m[1] .. ',' .. m[-2]", "3,4",
         nullptr},
        {"g:setMap({[1] = 1}) g:setMap({a = 2}) return g:getMap()[1]", "1", nullptr},
        {"return rawequal(g, g:twin())", "true", nullptr},
        {"local a, b = g:pushTwo() return a .. b", "1two", nullptr},
        {"return select('#', g:pushTwo(1))", "0",
         "pushTwo has wrong number of arguments: 1, was expecting 0 "},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that lines of an earlier script are not counted again.
        engine::LogCapture log;
        EXPECT_EQ(eval(c.body), c.result) << c.body;
        if (c.logLine) {
            EXPECT_EQ(log.lines(), std::vector<std::string>{c.logLine}) << c.body;
        } else {
            // The streamed front() is evaluated only when the expectation fails, and then there is
            // a line to show.
            EXPECT_TRUE(log.lines().empty()) << c.body << ": " << log.lines().front();
        }
    }
}

// Under --strict the two silent outcomes each add one line with the script's place; the calls still
// do nothing.
TEST_F(LuaBindingTest, StrictNamesConversionsAndCounts) {
    // Strict mode is global; the destructor switches it off however the test ends, so later tests
    // do not get the extra lines.
    struct StrictOn {
        StrictOn() { engine::strict::enable(); }
        ~StrictOn() { engine::strict::disable(); }
    } on;
    // A refused conversion gives only the strict line. A wrong count gives the usual line first,
    // then a strict one with the whole accepted range: add has forms for one and two arguments,
    // hence "1 to 2". Arguments are numbered without the object, so the integer of listen is
    // argument 2.
    const struct {
        const char* body;
        std::vector<std::string> lines;
    } cases[] = {
        {"g:setValue({})", {"strict: [string]:1: Gadget:setValue: argument 1 is table, expected integer"}},
        {"g:setValue(nil)", {"strict: [string]:1: Gadget:setValue: argument 1 is nil, expected integer"}},
        {"g:setList({1, 'x'})",
         {"strict: [string]:1: Gadget:setList: argument 1 is table, expected array of integer"}},
        // An object is named by its class.
        {"g:listen(function() end, g)",
         {"strict: [string]:1: Gadget:listen: argument 2 is Gadget, expected integer"}},
        {"twice('x')", {"strict: [string]:1: twice: argument 1 is string, expected integer"}},
        {"g:setValue(3)", {}},
        {"g:add(1, 2, 3)",
         {"add has wrong number of arguments: 3, was expecting 1 ",
          "strict: [string]:1: Gadget:add called with 3 arguments, expects 1 to 2"}},
        {"g:range()",
         {"range has wrong number of arguments: 0, was expecting 1 ",
          "strict: [string]:1: Gadget:range called with 0 arguments, expects 1 to 2"}},
        {"g:listen()",
         {"listen has wrong number of arguments: 0, was expecting 2 ",
          "strict: [string]:1: Gadget:listen called with 0 arguments, expects 2 to 3"}},
        {"g:pushTwo(1)",
         {"pushTwo has wrong number of arguments: 1, was expecting 0 ",
          "strict: [string]:1: Gadget:pushTwo called with 1 arguments, expects 0"}},
    };
    for (const auto& c : cases) {
        engine::LogCapture log;
        // The scripts return nothing, so nil also shows that a refused call raised no error.
        EXPECT_EQ(eval(c.body), "nil") << c.body;
        EXPECT_EQ(log.lines(), c.lines) << c.body;
    }
    // Five refused conversions and four wrong counts; setValue(3) is correct and adds none.
    EXPECT_EQ(engine::strict::count(), 9);
    // Only setValue(3) got through to native code.
    EXPECT_EQ(gadget->getValue(), 3);
}

TEST_F(LuaBindingTest, ArgumentOneMustBeTheClassOrTheClassTable) {
    // A dot call passes no object, so g.getValue(5) offers the number 5 as the object and
    // g.getValue() offers none. These are script errors, unlike a bad later argument, which only
    // skips the call. create works on the class and needs the class table in the same place, so
    // Gadget:create() succeeds and Gadget.create() does not. A derived object passes for its base
    // but not the reverse. A C++ exception thrown by the native code arrives as a script error
    // with the function name and its text.
    const std::vector<Case> cases = {
        {"return g.getValue(5)",
         "error: error in function 'lua_test_Gadget_getValue'.\n     argument #1 is 'number'; 'Gadget' "
         "expected.\n",
         nullptr},
        {"return g.getValue()",
         "error: error in function 'lua_test_Gadget_getValue'.\n     argument #1 is '[no object]'; 'Gadget' "
         "expected.\n",
         nullptr},
        {"return SubGadget.sub(g)",
         "error: error in function 'lua_test_SubGadget_sub'.\n     argument #1 is 'Gadget'; 'SubGadget' "
         "expected.\n",
         nullptr},
        {"return Gadget.create()",
         "error: error in function 'lua_test_Gadget_create'.\n     argument #1 is '[no object]'; 'Gadget' "
         "expected.\n",
         nullptr},
        {"return g:setNumber()", "nil", "setNumber has wrong number of arguments: 0, was expecting 1 "},
        {"return tolua.type(Gadget:create())", "Gadget", nullptr},
        {"return g:fail()", "error: native error in function 'lua_test_Gadget_fail': out of gadgets",
         nullptr},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        EXPECT_EQ(eval(c.body), c.result) << c.body;
        // Only the number of lines is compared here, not their text.
        EXPECT_EQ(log.lines().size(), c.logLine ? 1u : 0u) << c.body;
    }
}

TEST_F(LuaBindingTest, MapKeysThatTruncateAlikeKeepThePairMetFirst) {
    // The three keys all become 1, so only one pair can stay. Lua does not define the order of a
    // table walk, so the script asks next for the first pair instead of assuming it is 10.
    ASSERT_EQ(run("t = {[1.2] = 10, [1.7] = 20, [1.5] = 30} first = t[next(t)] g:setMap(t)"), 0);
    ASSERT_EQ(gadget->map.size(), 1u);
    // The conversion walks the unchanged table in the same order as next, so the first pair it
    // meets is the one the script noted.
    EXPECT_EQ(std::to_string(gadget->map.at(1)), global("first"));
}

TEST_F(LuaBindingTest, ObjectsAreTypedAsTheirMostDerivedBoundClass) {
    auto* sub = new SubGadget;
    auto* unbound = new UnboundGadget;
    // Pushed under the name of its base, but the real type of the object decides, so the script
    // sees a SubGadget. The unbound class has no table of its own and gets the closest one above
    // it, also SubGadget.
    engine::LuaStack::pushObject(L, sub, "Gadget");
    lua_setglobal(L, "s");
    engine::LuaStack::pushObject(L, unbound, "Gadget");
    lua_setglobal(L, "u");
    EXPECT_EQ(eval("return tolua.type(s) .. ',' .. tolua.type(u)"), "SubGadget,SubGadget");
    // setValue and getValue come from Gadget and sub from SubGadget, so this object needs both
    // tables.
    EXPECT_EQ(eval("s:setValue(3) return tostring(s:sub()) .. s:getValue()"), "true3");
    // One script object per native object.
    engine::LuaStack::pushObject(L, sub, "Gadget");
    lua_setglobal(L, "again");
    EXPECT_EQ(eval("return rawequal(s, again)"), "true");
    sub->release();
    unbound->release();
}

TEST_F(LuaBindingTest, FieldsSetOnAnObjectLastAsLongAsTheObject) {
    // Drops the only script variable for the object and collects, while the native object lives
    // on. Its fields must therefore be held somewhere that lasts as long as the object, not as
    // long as the script's variables.
    ASSERT_EQ(run("g.note = 'kept' g = nil collectgarbage()"), 0);
    engine::LuaStack::pushObject(L, gadget, "Gadget");
    lua_setglobal(L, "again");
    EXPECT_EQ(eval("return again.note"), "kept");
}

TEST_F(LuaBindingTest, ScriptObjectOfADestroyedObjectReportsInvalidCobj) {
    ASSERT_EQ(run("g.note = 'kept'"), 0);
    // Takes the last reference, so the Gadget is destroyed while g still names its script object.
    // Calls through g must then end in an error before they reach the freed memory.
    gadget->release();
    gadget = nullptr;
    EXPECT_EQ(eval("return g:getValue()"), "error: invalid 'cobj' in function 'lua_test_Gadget_getValue'");
    EXPECT_EQ(eval("return g:add(1, 2)"), "error: invalid 'cobj' in function 'lua_test_Gadget_add'");
    // As an argument it does not convert.
    EXPECT_EQ(
        eval("local other = Gadget:create() other:setValue(4) return select('#', other:twin(), twice(g))"),
        "1");
    // The type name is still known after the native object is gone.
    EXPECT_EQ(eval("return tolua.type(g)"), "Gadget");
    // A new object at a recycled address gets a fresh script object.
    auto* fresh = new Gadget;
    // The allocator may give this object the address of the destroyed one, so an entry left under
    // the old address would hand out g again.
    engine::LuaStack::pushObject(L, fresh, "Gadget");
    lua_setglobal(L, "fresh");
    EXPECT_EQ(eval("return rawequal(g, fresh)"), "false");
    fresh->release();
}

TEST_F(LuaBindingTest, ObjectsOutlivingTheStateAreSafe) {
    auto* keep = new Gadget;
    engine::LuaStack::pushObject(L, keep, "Gadget");
    // Takes the script object off the stack, while the link between the native object and the
    // state remains.
    lua_pop(L, 1);
    // The state goes first, so the release below must find out that there is no engine left before
    // it reports the death. LuaTest::TearDown still runs after this and has to cope with that as
    // well.
    engine::LuaEngine::destroyInstance();
    keep->release();  // no engine: nothing to tell
    // There is nothing to compare; reaching this line without a crash is the result.
    SUCCEED();
}

}  // namespace

// The API reference is written from what the toolkit records of each form: argument and result types
// in script words, optional arguments, and no slot for a lua_State* parameter.
TEST_F(LuaBindingTest, FormsRecordScriptTypesForTheReference) {
    // Finds a method by its script name and writes one overload as text, with a question mark
    // after an optional type and a comma after each parameter, the last one included. An unknown
    // name gives "missing", while an overload number that is too high throws from at().
    auto form = [](const char* method, size_t overload) {
        for (const LuaMethod& m : kGadget.methods) {
            if (std::string(m.name()) != method) continue;
            const Overload& o = m.overloads().at(overload);
            std::string text = "(";
            for (const ParamDoc& p : o.params) text += p.type() + (p.optional ? "?" : "") + ",";
            return text + ") -> " + o.results();
        }
        return std::string("missing");
    };
    EXPECT_EQ(form("range", 0), "(integer,integer?,) -> integer, integer");
    EXPECT_EQ(form("add", 1), "(integer,integer,) -> integer");
    // setMap returns nothing, so the text ends after the arrow.
    EXPECT_EQ(form("setMap", 0), "(table of integer to integer,) -> ");
    EXPECT_EQ(form("getList", 0), "() -> array of integer");
    EXPECT_EQ(form("setNumber", 0), "(number,) -> ");
    EXPECT_EQ(form("kind", 0), "(any,) -> string");
    EXPECT_EQ(form("twin", 0), "() -> Gadget");
    // Results pushed by hand have no types the toolkit could record, so a pointer to the note
    // stands in their place.
    EXPECT_EQ(form("pushTwo", 0), "() -> (see the note)");
    EXPECT_EQ(form("create", 0), "() -> Gadget");
    const auto& classes = catalog().classes;
    // SetUp registered the classes, which put them in the catalog with their prefix. The entry
    // points to kSubGadget itself, so a class table has to live as long as the catalog is used.
    EXPECT_TRUE(std::any_of(classes.begin(), classes.end(), [](const Catalog::Class& c) {
        return c.cls == &kSubGadget && c.prefix == "lua_test_";
    }));
}

// A function read for an argument becomes a handler reference; when a later argument does not
// convert, the native operation never gets it, so nothing may keep it.
TEST_F(LuaBindingTest, AHandlerOfACallThatDoesNotRunIsGivenBack) {
    // Counts the functions held in the registry table of handlers. Values of other types in that
    // table are passed over.
    auto handlers = [this] {
        int n = 0;
        lua_getfield(L, LUA_REGISTRYINDEX, "engine.handlers");
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            n += lua_isfunction(L, -1) ? 1 : 0;
            // Removes the value but leaves the key, which lua_next needs to find the next pair.
            // After the last pair lua_next has taken the key as well, so only the table is left to
            // pop.
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return n;
    };
    // Handlers may exist already, so the checks compare with this number and not with zero.
    const int before = handlers();
    // The function is read first and the integer fails after it. The next call has two functions
    // to give back, and the third has nil for the optional one.
    ASSERT_EQ(run("g:listen(function() end, 'x')"), 0);
    ASSERT_EQ(run("g:listen(function() end, function() end, {})"), 0);
    ASSERT_EQ(run("g:listen(function() end, nil, 'x')"), 0);
    EXPECT_EQ(handlers(), before);
    ASSERT_EQ(run("g:listen(function() end, 3)"), 0);
    EXPECT_EQ(gadget->value, 3);
    // The native lambda drops its copy of the function when it returns, yet the handler stays
    // registered: after a call that ran, giving it back is up to the native side.
    EXPECT_EQ(handlers(), before + 1);
}

// Inherited methods answer on derived objects with the checks and error texts of the class that binds
// them; the answer of a type check is remembered per class, so it must never accept an object of
// another class after a derived one was accepted, nor refuse a derived one after a wrong one.
TEST_F(LuaBindingTest, InheritedMethodsKeepTheBaseClassChecks) {
    auto* sub = new SubGadget;
    engine::LuaStack::pushObject(L, sub, "SubGadget");
    lua_setglobal(L, "s");
    // The order of the cases is the point: an accepted SubGadget is followed by a wrong object and
    // then by an accepted one again, so an answer remembered for one class would show if it were
    // used for another. The error names Gadget_getValue even when called through SubGadget,
    // because Gadget binds it. The value 4 from the first case lasts to the end, so the last one
    // joins 4 and 4 + 1 to "45".
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"s:setValue(4) return s:getValue()", "4"},
        {"return SubGadget.getValue(s)", "4"},
        {"return SubGadget.getValue(engine.Director:getInstance())",
         "error: error in function 'lua_test_Gadget_getValue'.\n     argument #1 is 'engine.Director'; "
         "'Gadget' expected.\n"},
        {"return Gadget.getValue(s) .. Gadget.getValue(s)", "44"},
        {"return SubGadget.sub(g)",
         "error: error in function 'lua_test_SubGadget_sub'.\n     argument #1 is 'Gadget'; 'SubGadget' "
         "expected.\n"},
        {"return tostring(SubGadget.sub(s)) .. tostring(SubGadget.sub(s))", "truetrue"},
        {"return SubGadget.sub(g)",
         "error: error in function 'lua_test_SubGadget_sub'.\n     argument #1 is 'Gadget'; 'SubGadget' "
         "expected.\n"},
        {"return s:getValue() .. s:add(1)", "45"},
    };
    for (const auto& [body, result] : cases) EXPECT_EQ(eval(body), result) << body;
    sub->release();
}

// Functions a script adds to a class table, also after the classes were registered, reach the
// objects of that class and of every class below it.
TEST_F(LuaBindingTest, FunctionsAScriptAddsToABaseReachDerivedObjects) {
    auto* sub = new SubGadget;
    engine::LuaStack::pushObject(L, sub, "SubGadget");
    lua_setglobal(L, "s");
    // The function is added after both objects were pushed, so it must be looked up in the class
    // tables at the time of the call and not copied at registration. 2 * 3 and 2 * 5 give 6 and
    // 10.
    EXPECT_EQ(eval("function Gadget:doubled() return 2 * self:getValue() end"
                   " g:setValue(3) s:setValue(5) return g:doubled() .. ',' .. s:doubled()"),
              "6,10");
    // Lookup goes only upwards: the field of SubGadget is seen by s, while g, a plain Gadget, gets
    // nil.
    EXPECT_EQ(eval("SubGadget.label = 'sub' return s.label .. tostring(g.label)"), "subnil");
    // Assigning to an object stores the field for that object alone; rawget skips inheritance and
    // shows that the class table did not receive it.
    EXPECT_EQ(eval("s.own = 1 return s.own .. tostring(rawget(SubGadget, 'own'))"), "1nil");
    sub->release();
}

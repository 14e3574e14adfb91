#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "core/ExtraParams.h"
#include "engine/ui/Widget.h"
#include "net/Amf3Object.h"

using scripttest::ScriptTest;

TEST_F(ScriptTest, StartingTwiceRegistersOnceAndRunsBothFiles) {
    assets.write("script/first.lua", "runs = (runs or 0) + 1 EVENT_COUNT = 0");
    assets.write("script/second.lua", "runs = runs + 1");
    engine::LogCapture log;
    EXPECT_FALSE(ScriptHelper::isStarted());
    EXPECT_EQ(ScriptHelper::startScriptEngine("first.lua"), 0);
    EXPECT_TRUE(ScriptHelper::isStarted());
    EXPECT_EQ(ScriptHelper::startScriptEngine("second.lua"), 0);
    EXPECT_TRUE(log.contains("executeScriptFile first.lua"));
    EXPECT_TRUE(log.contains("executeScriptFile second.lua"));
    stack = engine::LuaEngine::getInstance()->getLuaStack();
    L = stack->getLuaState();
    EXPECT_EQ(global("runs"), "2");
    EXPECT_EQ(global("EVENT_COUNT"), "0");  // the constants were not registered again
    const auto paths = engine::FileUtils::getInstance()->getSearchPaths();
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(paths[paths.size() - 2], data.folder() + "download/script/");
    EXPECT_EQ(paths.back(), assets.folder() + "script/");
    EXPECT_EQ(std::count(paths.begin(), paths.end(), assets.folder() + "script/"), 1);
}

// The same precedence has to hold on two routes: the first script, named by path, and a module
// loaded through require, where 'logo.helper' stands for logo/helper.lua.
TEST_F(ScriptTest, DownloadedScriptWinsOverThePackagedOne) {
    assets.write("script/logo/logo_widget.lua", "which = 'packaged'");
    data.write("download/script/logo/logo_widget.lua", "which = 'downloaded'");
    assets.write("script/logo/helper.lua", "return 'packaged helper'");
    data.write("download/script/logo/helper.lua", "return 'downloaded helper'");
    ASSERT_EQ(ScriptHelper::startScriptEngine("logo/logo_widget.lua"), 0);
    stack = engine::LuaEngine::getInstance()->getLuaStack();
    L = stack->getLuaState();
    EXPECT_EQ(global("which"), "downloaded");
    EXPECT_EQ(eval("return require('logo.helper')"), "downloaded helper");
}

TEST_F(ScriptTest, FirstScriptThatFailsIsReportedAndStartUpGoesOn) {
    // A syntax error, so this file exists but does not compile; absent.lua covers the other
    // failure, a file that cannot be found. Each adds one error line, which gives the count of 2
    // below.
    assets.write("script/broken.lua", "local = 1");
    engine::LogCapture log;
    EXPECT_NE(ScriptHelper::startScriptEngine("absent.lua"), 0);
    EXPECT_NE(ScriptHelper::startScriptEngine("broken.lua"), 0);
    EXPECT_TRUE(ScriptHelper::isStarted());
    EXPECT_EQ(log.count("[LUA ERROR]"), 2u);
}

TEST_F(ScriptTest, MissingGlobalFunctionLogsAndReturnsMinusOne) {
    start();
    ExtraParams params;
    // Capturing begins after start(), so start-up messages stay out of the exact comparison of
    // lines below.
    engine::LogCapture log;
    EXPECT_EQ(ScriptHelper::executeGlobalFunc("onGuideShow", params), -1);
    EXPECT_EQ(ScriptHelper::executeGlobalFunc("onGuideHide", nullptr, "text", "WidgetController"), -1);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "[LUA ERROR] name 'onGuideShow' does not represent a Lua function",
                               "[LUA ERROR] name 'onGuideHide' does not represent a Lua function",
                           }));
    // The failed lookups must also take whatever they pushed off the stack again.
    EXPECT_EQ(stack->getTop(), 0);
}

TEST_F(ScriptTest, GlobalFunctionsGetTheirArguments) {
    start();
    ASSERT_EQ(run("function onBag(p) got = tolua.type(p) .. p:getIntValue('n') return 5 end"
                  " function onGuideShow(w, text) got = tostring(w) .. ',' .. text end"),
              0);
    ExtraParams params;
    params.setValue("n", 3);
    // The script's return value becomes the native result, hence 5; onGuideShow returns nothing
    // and gives 0.
    EXPECT_EQ(ScriptHelper::executeGlobalFunc("onBag", params), 5);
    EXPECT_EQ(global("got"), "ExtraParams3");
    // A null object reaches the script as nil even though a type name is passed along with it.
    EXPECT_EQ(ScriptHelper::executeGlobalFunc("onGuideShow", nullptr, "step 1", "ScriptWidget"), 0);
    EXPECT_EQ(global("got"), "nil,step 1");
}

// Every argument list of executeFunc, as the script function receives it.
TEST_F(ScriptTest, HandlerCallsDeliverTheirArgumentsInOrder) {
    start();
    // describe turns each argument into a word: the ExtraParams test comes before the general
    // userdata test, because a bag would otherwise be reported as 'object'. It loops up to
    // select('#', ...), which counts nil arguments too, keeps the first argument in a global for
    // the identity check, and returns the argument count.
    ASSERT_EQ(
        run("function describe(...) local out = {} for i = 1, select('#', ...) do local v = select(i, ...)"
            " out[i] = tolua.type(v) == 'ExtraParams' and 'bag' or type(v) == 'userdata' and 'object' or "
            "tostring(v)"
            " end got = table.concat(out, ',') first = ... return select('#', ...) end"
            " handler = describe"),
        0);
    lua_getglobal(L, "handler");
    // The reference is taken from the value at the stack top; the pop that follows removes what
    // lua_getglobal pushed, and the function stays callable through the integer.
    const int handler = stack->retainFunction(-1);
    lua_pop(L, 1);
    ExtraParams params;
    auto* message = Amf3Object::create();
    auto* widget = engine::Widget::create();
    // Each call is wrapped in a lambda so that its executeFunc overload is picked at compile time,
    // while one loop runs and checks them.
    struct Case {
        std::function<int()> call;
        const char* got;
        engine::Ref* first = nullptr;  // the native object the first argument stands for
    };
    const std::vector<Case> cases = {
        {[&] { return ScriptHelper::executeFunc(handler, params); }, "bag", &params},
        {[&] { return ScriptHelper::executeFunc(handler, 1, params); }, "1,bag"},
        {[&] { return ScriptHelper::executeFunc(handler, message); }, "object", message},
        {[&] { return ScriptHelper::executeFunc(handler, widget, 2); }, "object,2", widget},
        {[&] { return ScriptHelper::executeFunc(handler, std::string("a"), std::string("b")); }, "a,b"},
        {[&] { return ScriptHelper::executeFunc(handler, std::string("file"), 404); }, "file,404"},
        {[&] { return ScriptHelper::executeFunc(handler, std::string("file"), 10, 20); }, "file,10,20"},
    };
    for (const Case& c : cases) {
        const int count = c.call();
        EXPECT_EQ(global("got"), c.got);
        // The number of arguments is the number of commas plus one: "file,10,20" has two commas,
        // so describe must have returned 3. This works as long as no argument text contains a
        // comma itself.
        EXPECT_EQ(count, static_cast<int>(std::count(c.got, c.got + strlen(c.got), ',')) + 1) << c.got;
        if (c.first) {
            // Pushing the same native object again must give the very userdata the script
            // received. lua_rawequal compares identity without calling metamethods, and both
            // values are popped afterwards.
            lua_getglobal(L, "first");
            stack->pushObject(c.first, "engine.Ref");
            EXPECT_TRUE(lua_rawequal(L, -1, -2)) << c.got;
            lua_pop(L, 2);
        }
        EXPECT_EQ(stack->getTop(), 0);
    }
}

TEST_F(ScriptTest, ScriptSeesTheCallersBagNotACopy) {
    start();
    // Storing p in a global keeps the script's reference alive beyond the call, so it can be tried
    // again once the native bag has been destroyed.
    ASSERT_EQ(run("function keep(p) p:setIntValue('seen', 1) saved = p end"), 0);
    lua_getglobal(L, "keep");
    const int handler = stack->retainFunction(-1);
    lua_pop(L, 1);
    {
        // The inner block ends the bag's lifetime before the script uses its saved reference.
        ExtraParams params;
        ScriptHelper::executeFunc(handler, params);
        EXPECT_EQ(params.getIntValue("seen"), 1);
    }
    // The bag is gone: the script's reference is harmless.
    EXPECT_EQ(eval("return saved:getIntValue('seen')"),
              "error: invalid 'cobj' in function 'lua_framework_ExtraParams_getIntValue'");
}

TEST_F(ScriptTest, BadHandlersAndFailingScriptsYieldZero) {
    start();
    ASSERT_EQ(run("function fails() error('handler failed') end"), 0);
    lua_getglobal(L, "fails");
    const int failing = stack->retainFunction(-1);
    lua_pop(L, 1);
    ExtraParams params;
    engine::LogCapture log;
    // No function was retained under 4242. An unknown reference gives 0, unlike a missing global
    // function, which gives -1, and a handler that raises an error gives 0 as well, so only the
    // log tells these cases apart.
    EXPECT_EQ(ScriptHelper::executeFunc(4242, params), 0);
    EXPECT_TRUE(log.contains("[LUA ERROR] function refid '4242' does not reference a Lua function"));
    EXPECT_EQ(ScriptHelper::executeFunc(failing, 1, params), 0);
    EXPECT_TRUE(log.contains("handler failed"));
    EXPECT_EQ(stack->getTop(), 0);
}

TEST_F(ScriptTest, GcReturnsTheChangeInKilobytes) {
    start();
    // The outer table keeps the 50000 small ones reachable until the last statement, so collection
    // during the loop cannot free them early and gc() has plenty left to reclaim.
    ASSERT_EQ(run("junk = {} for i = 1, 50000 do junk[i] = {i} end junk = nil"), 0);
    // The result is the size after minus the size before, so freed memory shows as a negative
    // number.
    EXPECT_LT(ScriptHelper::gc(), 0);
    // With the junk gone a second run has next to nothing to free; one kilobyte either way is
    // tolerated.
    const int again = ScriptHelper::gc();
    EXPECT_LE(again, 1);
    EXPECT_GE(again, -1);
}

TEST_F(ScriptTest, HandlerCalledFromInsideABindingLeavesTheScriptsStackAlone) {
    start();
    // dispatchEvent is called from Lua and calls back into Lua on the same state. The handler
    // returns three values that nobody asked for; if they stayed on the stack they could disturb
    // the outer function, whose local 'before' must still read 'kept' when it is joined with the
    // zoom of 3.
    EXPECT_EQ(eval("local sm = SceneManager:getInstance()"
                   " sm:registerEvent(EVENT_MAP_ZOOM, function(bag) got = bag:getIntValue('zoom') return 1, "
                   "2, 3 end)"
                   " local b = ExtraParams:create() b:setIntValue('zoom', 3)"
                   " local before = 'kept' sm:dispatchEvent(EVENT_MAP_ZOOM, b) return before .. got"),
              "kept3");
    EXPECT_EQ(stack->getTop(), 0);
}

/*
 * Drives the script stack from native code: it runs chunks and files, pushes arguments, calls
 * functions by name or by reference, and loads modules through the search paths. Results come back
 * as an int or are left in script globals that the test then reads as text. Script failures show
 * as a return value and a "[LUA ERROR]" line in the captured log, and the state must stay usable
 * after them. Many tests end by checking that the stack is empty, since a call has to consume its
 * arguments and results even when it fails.
 */
#include <string>
#include <utility>
#include <vector>

#include "LuaFixture.h"

using enginetest::LuaTest;
using testsupport::TempDir;

TEST_F(LuaTest, RunsLuaJitWithToluaClasses) {
    ASSERT_EQ(run("runtime = jit.version; kind = tolua.type(engine.Node:create())"), 0);
    // rfind with position 0 only matches at the very start, so this is a prefix test.
    EXPECT_EQ(global("runtime").rfind("LuaJIT", 0), 0u);
    EXPECT_EQ(global("kind"), "engine.Node");
}

// The first result of a call, read as an int.
TEST_F(LuaTest, CallResultIsTheFirstResultAsInt) {
    struct Case {
        const char* body;
        int expected;
    };
    // Fractions are cut toward zero, so -2.9 gives -2, and a number too large for an int gives the
    // largest one. Text is not converted, even when it looks like a number: '12' gives 0, the same
    // as nil, no result or an error.
    const std::vector<Case> cases = {
        {"return 7, 9", 7},          {"return 2.9", 2},    {"return -2.9", -2}, {"return true", 1},
        {"return false", 0},         {"return '12'", 0},   {"return nil", 0},   {"return", 0},
        {"return 1e20", 2147483647}, {"error('boom')", 0},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        ASSERT_EQ(run(std::string("function f() ") + c.body + " end"), 0);
        EXPECT_EQ(stack->executeGlobalFunction("f", 0), c.expected) << c.body;
        // Covers the extra result too: for "return 7, 9" the 9 must not stay behind.
        EXPECT_EQ(stack->getTop(), 0) << c.body;
    }
}

TEST_F(LuaTest, ScriptErrorsAreLoggedWithTracebackAndTheStateGoesOn) {
    engine::LogCapture log;
    EXPECT_NE(run("local function inner() error('deep trouble') end inner()"), 0);
    EXPECT_TRUE(log.contains("[LUA ERROR] [string]:1: deep trouble"));
    EXPECT_TRUE(log.contains("stack traceback:"));
    EXPECT_NE(run("this is not lua"), 0);
    // One error from running and one from compiling. Each logs the mark once, as the traceback
    // belongs to the same report.
    EXPECT_EQ(log.count("[LUA ERROR]"), 2u);
    EXPECT_EQ(run("after = 1"), 0);
    EXPECT_EQ(global("after"), "1");
    EXPECT_EQ(stack->getTop(), 0);
}

TEST_F(LuaTest, PushedArgumentsReachTheFunctionInOrder) {
    // The fifth argument is reported by its type, because the text of a table contains its
    // address.
    ASSERT_EQ(run("function f(...) got = table.concat({tostring(select(1, ...)), tostring(select(2, ...)),"
                  " tostring(select(3, ...)), tostring(select(4, ...)), type(select(5, ...))}, ',') end"),
              0);
    stack->pushInt(42);
    stack->pushString("text");
    stack->pushBoolean(true);
    stack->pushFloat(1.5f);
    stack->pushIntArray({4, 5});
    // The count must match the pushes above. The int array is a single table, so it counts as one
    // argument and the total is 5.
    stack->executeGlobalFunction("f", 5);
    EXPECT_EQ(global("got"), "42,text,true,1.5,table");
    EXPECT_EQ(stack->getTop(), 0);
}

TEST_F(LuaTest, MissingGlobalFunctionIsLoggedAndArgumentsDropped) {
    engine::LogCapture log;
    // Pushed although there is no function to take it, to show that the failed call still removes
    // it.
    stack->pushInt(1);
    EXPECT_EQ(stack->executeGlobalFunction("onGuideShow", 1), 0);
    EXPECT_TRUE(log.contains("[LUA ERROR] name 'onGuideShow' does not represent a Lua function"));
    EXPECT_EQ(stack->getTop(), 0);
}

TEST_F(LuaTest, GlobalsGuardedByARaisingMetatableAreLookedUpSafely) {
    // The guard may raise a text or any other value.
    const std::vector<std::pair<const char*, const char*>> guards = {
        {"error('undeclared global ' .. k, 2)", "undeclared global onGuideShow"},
        {"error({k})", "[LUA ERROR] (error object is not a string)"},
    };
    for (const auto& [guard, logged] : guards) {
        // With this metatable, reading any undefined global raises an error. The native lookup of
        // the function name runs outside any script, so an unprotected read would end in Lua's
        // panic handler.
        ASSERT_EQ(run(std::string("setmetatable(_G, {__index = function(_, k) ") + guard + " end})"), 0);
        engine::LogCapture log;
        EXPECT_EQ(stack->executeGlobalFunction("onGuideShow", 0), 0);
        // Both reports are expected: what the guard raised, then the missing function. A raised
        // table has no text, so a fixed message stands in for it.
        EXPECT_TRUE(log.contains(logged)) << guard;
        EXPECT_TRUE(log.contains("[LUA ERROR] name 'onGuideShow' does not represent a Lua function"));
        EXPECT_EQ(stack->getTop(), 0);
    }
}

TEST_F(LuaTest, HandlerReferencesCallTheirFunction) {
    ASSERT_EQ(run("function make(tag) return function(a, b) seen = tag .. ':' .. a .. ':' .. b; return a + b "
                  "end end"),
              0);
    int refs[2];
    // Both functions come from the same code and differ only in the captured `tag`, which later
    // tells which one was called.
    for (int i = 0; i < 2; ++i) {
        lua_getglobal(L, "make");
        lua_pushstring(L, i == 0 ? "first" : "second");
        lua_call(L, 1, 1);
        // Taking a reference leaves the function on the stack, so it is popped separately.
        refs[i] = stack->retainFunction(-1);
        lua_pop(L, 1);
        EXPECT_GT(refs[i], 0);
    }
    EXPECT_NE(refs[0], refs[1]);
    stack->pushInt(3);
    stack->pushInt(4);
    // The second reference must reach the second function: 3 + 4 gives 7 and `seen` becomes
    // "second:3:4".
    EXPECT_EQ(stack->executeFunctionByHandler(refs[1], 2), 7);
    EXPECT_EQ(global("seen"), "second:3:4");
    EXPECT_EQ(stack->getTop(), 0);
}

TEST_F(LuaTest, ReferenceNeverHandedOutIsReportedAndYieldsZero) {
    // Zero, a negative number, and a positive one that was not handed out in this state.
    for (int handler : {0, -1, 999}) {
        engine::LogCapture log;
        stack->pushInt(1);
        EXPECT_EQ(stack->executeFunctionByHandler(handler, 1), 0);
        EXPECT_TRUE(log.contains("[LUA ERROR] function refid '" + std::to_string(handler) +
                                 "' does not reference a Lua function"));
        EXPECT_EQ(stack->getTop(), 0);
    }
}

TEST_F(LuaTest, ScriptFilesRunThroughTheSearchPaths) {
    TempDir dir;
    dir.write("script/ok.lua", "ran = (ran or 0) + 1");
    dir.write("script/broken.lua", "x = = 1");
    dir.write("script/raises.lua", "error('raised here')");
    engine::FileUtils::getInstance()->addSearchPath(dir.folder() + "script");
    engine::LogCapture log;
    EXPECT_EQ(stack->executeScriptFile("ok.lua"), 0);
    EXPECT_EQ(global("ran"), "1");
    EXPECT_NE(stack->executeScriptFile("missing.lua"), 0);
    EXPECT_TRUE(log.contains("missing.lua"));
    EXPECT_NE(stack->executeScriptFile("broken.lua"), 0);
    // The error names the file as the caller gave it, not by its full path in the temporary
    // folder.
    EXPECT_TRUE(log.contains("[LUA ERROR] broken.lua:1:"));
    EXPECT_NE(stack->executeScriptFile("raises.lua"), 0);
    EXPECT_TRUE(log.contains("[LUA ERROR] raises.lua:1: raised here"));
    // Unlike require, running a file does not remember it: the second run raises `ran` to 2, and
    // the failures in between did no harm.
    EXPECT_EQ(stack->executeScriptFile("ok.lua"), 0);
    EXPECT_EQ(global("ran"), "2");
    EXPECT_EQ(stack->getTop(), 0);
}

TEST_F(LuaTest, RequireFindsModulesThroughTheSearchPathsEarlierPathWins) {
    TempDir download, packaged;
    download.write("common/util.lua", "return 'downloaded'");
    packaged.write("common/util.lua", "return 'packaged'");
    packaged.write("common/only.lua", "return 'only packaged'");
    packaged.write("common/bad.lua", "return = 1");
    auto* fu = engine::FileUtils::getInstance();
    fu->addSearchPath(packaged.folder());
    // The `true` puts this folder ahead of the one added before it, so its util.lua hides the
    // packaged one. Files it lacks, such as only.lua, are still found in the packaged folder.
    fu->addSearchPath(download.folder(), true);
    // Dots, a slash and an added ".lua" are all accepted ways to name a module.
    ASSERT_EQ(run("a = require('common.util'); b = require('common/only'); c = require('common.only.lua')"),
              0);
    EXPECT_EQ(global("a"), "downloaded");
    EXPECT_EQ(global("b"), "only packaged");
    EXPECT_EQ(global("c"), "only packaged");
    engine::LogCapture log;
    EXPECT_NE(run("require('common.absent')"), 0);
    EXPECT_TRUE(log.contains("no file 'common/absent.lua' in the search paths"));
    EXPECT_NE(run("require('common.bad')"), 0);
    EXPECT_TRUE(log.contains("error loading module 'common.bad'"));
}

// Live reload: what loaded the file runs it again; a version that fails leaves the old one in use.
TEST_F(LuaTest, RerunScriptFileRequiresItsModulesAgainAndKeepsTheOldOnAnError) {
    using Rerun = engine::LuaStack::Rerun;
    TempDir dir;
    // `loads` counts how often the file's body runs, which tells a real reload from a cached
    // result.
    dir.write("game/m.lua", "loads = (loads or 0) + 1 return {word = 'one'}");
    dir.write("first.lua", "firstRuns = (firstRuns or 0) + 1");
    dir.write("unused.lua", "unusedRan = true");
    auto* fu = engine::FileUtils::getInstance();
    fu->addSearchPath(dir.folder());
    ASSERT_EQ(stack->executeScriptFile("first.lua"), 0);
    // `kept` holds the first table itself, while word() asks require at each call and so sees
    // whichever module is current.
    ASSERT_EQ(run("kept = require('game.m') function word() return require('game.m').word end"), 0);

    dir.write("game/m.lua", "loads = loads + 1 return {word = 'two'}");
    // The file is given by its full path, though it was loaded as 'game.m' and has to be
    // recognised as that module.
    EXPECT_EQ(stack->rerunScriptFile(dir.folder() + "game/m.lua"), Rerun::Done);
    EXPECT_EQ(global("loads"), "2");
    ASSERT_EQ(run("now = word() same = kept == require('game.m')"), 0);
    EXPECT_EQ(global("now"), "two");
    EXPECT_EQ(global("same"), "false")
        << "require gives the new module; a table kept earlier stays the old one";

    engine::LogCapture log;
    // The first version fails to compile and the second fails while running. Neither may replace
    // the module already in use.
    for (const char* broken : {"return {", "error('boom')"}) {
        dir.write("game/m.lua", broken);
        EXPECT_EQ(stack->rerunScriptFile(dir.folder() + "game/m.lua"), Rerun::Failed) << broken;
        ASSERT_EQ(run("now = word()"), 0);
        EXPECT_EQ(global("now"), "two") << broken;
    }
    EXPECT_EQ(log.count("[LUA ERROR]"), 2u);

    EXPECT_EQ(stack->rerunScriptFile(dir.folder() + "first.lua"), Rerun::Done);
    EXPECT_EQ(global("firstRuns"), "2");
    // Nothing has loaded this file, so it must not be run at all, and its global stays nil.
    EXPECT_EQ(stack->rerunScriptFile(dir.folder() + "unused.lua"), Rerun::NotLoaded);
    EXPECT_EQ(global("unusedRan"), "nil");
    EXPECT_EQ(stack->getTop(), 0);
}

TEST_F(LuaTest, PrintWritesOneLineToStandardOutput) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(run("print(1, 'a', nil, true, 2.5) print()"), 0);
    // Values are separated by tabs, nil is written out, and a print without arguments still ends a
    // line, hence the two line breaks at the end.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1\ta\tnil\ttrue\t2.5\n\n");
}

TEST_F(LuaTest, GarbageCollectionFreesMemory) {
    ASSERT_EQ(run("junk = {} for i = 1, 20000 do junk[i] = {i, tostring(i)} end"), 0);
    const int full = stack->getMemoryKB();
    EXPECT_GT(full, 0);
    // The tables must be unreachable before collecting, or the collector would have to keep them
    // and the figure would not drop.
    ASSERT_EQ(run("junk = nil"), 0);
    stack->collectGarbage();
    EXPECT_LT(stack->getMemoryKB(), full);
}

// The engine's own classes in the script table `engine`.
#include <string>
#include <vector>

#include "LuaFixture.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/GLView.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"

namespace {

// Runs short script chunks against the classes in the `engine` table and compares the text they
// return with an expected string, often several results joined so that one comparison covers them
// all. Native code and script work on the same objects: a test sets something up on one side, lets
// frames pass where timers or actions are involved, and reads the outcome on the other. The
// fixture renews the script state for each test, but the user defaults and the audio engine are
// singletons that outlive it, so the tests using them reset them before and after.
class LuaEngineBindingsTest : public enginetest::LuaTest {};

TEST_F(LuaEngineBindingsTest, NodeMethods) {
    // `body` is a whole chunk and `result` the text of what it returns. A chunk that raises yields
    // "error: " followed by the message, which is how the last two cases check the calls with a
    // missing or wrong object.
    struct Case {
        const char* body;
        const char* result;
    };
    // In the children case `a` has order 5 and `b` has none given, yet `b` comes first: the list
    // follows the local order, not the order of adding. The text is then 2, "b", "a", 2, and two
    // trues, since the same native object comes back as the very same script value. In the
    // ancestor case the last three addChild calls change nothing, so `a` has no parent, `b` and
    // `a` keep one child each, and x is 0: "nil110".
    const std::vector<Case> cases = {
        {"local n = engine.Node:create() n:setName('a') n:setTag(7) return n:getName() .. n:getTag()", "a7"},
        {"local n = engine.Node:create() n:setPosition(3, 4) local x, y = n:getPosition() return x .. ',' .. "
         "y",
         "3,4"},
        {"local n = engine.Node:create() n:setContentSize(10, 20) local s = n:getContentSize()"
         " return s.width .. 'x' .. s.height",
         "10x20"},
        {"local n = engine.Node:create() n:setAnchorPoint(0.5, 1) local a = n:getAnchorPoint() return a.x .. "
         "',' .. a.y",
         "0.5,1"},
        {"local n = engine.Node:create() n:setScale(2) n:setVisible(false) n:setLocalZOrder(3)"
         " return n:getScale() .. tostring(n:isVisible()) .. n:getLocalZOrder()",
         "2false3"},
        {"local p = engine.Node:create() local a = engine.Node:create() local b = engine.Node:create()"
         " a:setName('a') b:setName('b') p:addChild(a, 5) p:addChild(b)"
         " local c = p:getChildren() return #c .. c[1]:getName() .. c[2]:getName() .. p:getChildrenCount()"
         " .. tostring(rawequal(p:getChildByName('a'), a)) .. tostring(rawequal(a:getParent(), p))",
         "2ba2truetrue"},
        // A node never becomes its own ancestor: the walk up from any node ends.
        {"local a = engine.Node:create() local b = engine.Node:create() local c = engine.Node:create()"
         " a:addChild(b) b:addChild(c) c:addChild(a) b:addChild(b, 1) a:addChild(a)"
         " local x = c:convertToWorldSpace(0, 0)"
         " return tostring(a:getParent()) .. b:getChildrenCount() .. a:getChildrenCount() .. x",
         "nil110"},
        {"local p = engine.Node:create() local a = engine.Node:create() p:addChild(a) a:removeFromParent()"
         " return p:getChildrenCount() .. tostring(a:getParent())",
         "0nil"},
        {"local p = engine.Node:create() p:setPosition(100, 50) local a = engine.Node:create() p:addChild(a)"
         " local x, y = a:convertToWorldSpace(1, 2) local u, v = a:convertToNodeSpace(x, y)"
         " return x .. ',' .. y .. ',' .. u .. ',' .. v",
         "101,52,1,2"},
        {"local n = engine.Node:create() n:setContentSize(10, 20) n:setPosition(5, 5) local b = "
         "n:getBoundingBox()"
         " return b.x .. ',' .. b.y .. ',' .. b.width .. ',' .. b.height",
         "5,5,10,20"},
        {"local s = engine.Scene:create() s:setName('s') return tolua.type(s) .. s:getName()",
         "engine.Scenes"},
        {"local n = engine.Node:create() n:retain() local c = n:getReferenceCount() n:release() return c",
         "2"},
        {"return engine.Node.create()",
         "error: error in function 'lua_engine_Node_create'.\n     argument #1 is '[no object]'; "
         "'engine.Node' "
         "expected.\n"},
        {"return engine.Node.getName(engine.Director:getInstance())",
         "error: error in function 'lua_engine_Node_getName'.\n     argument #1 is 'engine.Director'; "
         "'engine.Node' "
         "expected.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.body), c.result) << c.body;
}

// A script owns only the references it took: a release() beyond its own retains would free an object
// under its native owner.
TEST_F(LuaEngineBindingsTest, AScriptReleasesOnlyWhatItRetained) {
    struct Case {
        const char* body;
        // How many refusal lines the chunk must log, one for each release beyond its retains.
        int refusals;
    };
    const char* refused = "release of engine.Node refused: the script holds no reference to it";
    // The third case takes one reference and gives back two, so only the last release is refused.
    // The fourth shows that a reference can be taken again after it was given back.
    const std::vector<Case> cases = {
        {"n:release()", 1},
        {"n:retain() n:retain() n:release() n:release()", 0},
        {"n:retain() n:release() n:release()", 1},
        {"n:retain() n:release() n:retain() n:release()", 0},
    };
    for (const Case& c : cases) {
        // The RefPtr must take its reference before the pool is cleared, or the node would go with
        // the pool's. After the clear the count is exactly 1, so the check below can tell a
        // refused release from one that went through.
        engine::RefPtr<engine::Node> node(engine::Node::create());
        engine::AutoreleasePool::getInstance()->clear();  // the RefPtr holds the one reference
        stack->pushObject(node.get(), "engine.Node");
        lua_setglobal(L, "n");
        // Made anew in each round, so it holds the lines of one case only.
        engine::LogCapture log;
        ASSERT_EQ(run(c.body), 0) << c.body;
        EXPECT_EQ(node->getReferenceCount(), 1u) << c.body;
        // The vector is `refusals` copies of the same line, and empty for 0. Comparing whole lists
        // also fails on any other line logged.
        EXPECT_EQ(log.lines(), std::vector<std::string>(c.refusals, refused)) << c.body;
    }
    // A retain the script keeps holds the object after its native owner lets go.
    engine::Node* kept = engine::Node::create();
    stack->pushObject(kept, "engine.Node");
    lua_setglobal(L, "kept");
    // This has to come before the pool is cleared: the pool's reference is otherwise the only one,
    // and the node would be gone.
    ASSERT_EQ(run("kept:retain()"), 0);
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(eval("kept:setTag(4) return kept:getTag()"), "4");
    ASSERT_EQ(run("kept:release()"), 0);
    // The release above dropped the last reference, but the script value `kept` is still there.
    // Calling through it must raise an error that pcall can catch, not reach the freed node.
    EXPECT_EQ(eval("return pcall(kept.getTag, kept)"), "false");
}

TEST_F(LuaEngineBindingsTest, DirectorHandsOutTheRunningSceneTyped) {
    auto* view = engine::GLView::create("test");
    // This is the size the script gets from getWinSize, hence "960x640" at the end of the expected
    // text.
    view->setDesignResolutionSize(960, 640, engine::ResolutionPolicy::EXACT_FIT);
    engine::Director::getInstance()->setOpenGLView(view);
    auto* scene = engine::Scene::create();
    scene->setName("main");
    engine::Director::getInstance()->runWithScene(scene);
    frame();
    // The expected text is the type "engine.Scene", the name "main", then the size. The type shows
    // that the script receives a scene and not just a node.
    EXPECT_EQ(
        eval("local d = engine.Director:getInstance() local s = d:getRunningScene() local w = d:getWinSize()"
             " return tolua.type(s) .. s:getName() .. w.width .. 'x' .. w.height"),
        "engine.Scenemain960x640");
}

TEST_F(LuaEngineBindingsTest, ScriptTimersRunEveryFrameUntilUnscheduled) {
    // Interval 0 means one call in each frame. `id` is left global because a later chunk needs it
    // to unschedule the timer.
    ASSERT_EQ(run("calls = 0 local s = engine.Scheduler:getInstance()"
                  " id = s:scheduleScriptFunc(function(dt) calls = calls + 1 last = dt end, 0, false)"),
              0);
    EXPECT_GT(std::stoi(global("id")), 0);
    // 0.25 has an exact binary form, so it passes from float to script number and prints as "0.25"
    // with no rounding digits.
    frame(0.25f);
    frame(0.25f);
    EXPECT_EQ(global("calls"), "2");
    EXPECT_EQ(global("last"), "0.25");
    ASSERT_EQ(run("engine.Scheduler:getInstance():unscheduleScriptEntry(id)"), 0);
    frame(0.25f);
    EXPECT_EQ(global("calls"), "2");
}

TEST_F(LuaEngineBindingsTest, TimerThatRaisesIsLoggedEachTimeAndOthersGoOn) {
    // The failing timer is scheduled ahead of the counting one, so an error that stopped the rest
    // of the round would show in `n`.
    ASSERT_EQ(run("n = 0 local s = engine.Scheduler:getInstance()"
                  " s:scheduleScriptFunc(function() error('tick failed') end, 0, false)"
                  " s:scheduleScriptFunc(function() n = n + 1 end, 0, false)"),
              0);
    engine::LogCapture log;
    frame();
    frame();
    // Two frames give two log entries: a timer that raises stays scheduled.
    EXPECT_EQ(log.count("tick failed"), 2u);
    EXPECT_EQ(global("n"), "2");
    // Closing the state ends its timers.
    engine::LuaEngine::destroyInstance();
    // `stack` and `L` are dangling by now, so nothing can be read back. The test passes if this
    // frame gets through without calling into the closed state.
    frame();
    SUCCEED();
}

TEST_F(LuaEngineBindingsTest, CallFuncActionCallsItsFunction) {
    auto* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    frame();
    // `called` is set to false first, so "true" can only come from the function. The scene has to
    // be running already, since the script fetches it from the director.
    ASSERT_EQ(run("called = false engine.Director:getInstance():getRunningScene():runAction("
                  "engine.CallFunc:create(function() called = true end))"),
              0);
    frame();
    frame();
    EXPECT_EQ(global("called"), "true");
}

// An action gives its function back when it goes, whether it ran or not. Twenty thousand of them, a
// thousand a frame, leave the heap as it was after a first round has sized the tables (held for ever,
// the plain functions took over a megabyte, those holding a kilobyte each over 20 MB).
TEST_F(LuaEngineBindingsTest, CallFuncsGiveTheirFunctionsBackWhenTheyGo) {
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    frame();
    // Only even actions are run; odd ones are dropped unused. Appending `i` makes each payload a
    // different string, as Lua would otherwise share one copy. The sum with #payload adds just 1
    // but makes the closure hold the string. heap() collects twice because objects with finalizers
    // are only freed in the cycle after the one that finalizes them.
    ASSERT_EQ(run(R"(
        ran = 0
        function batch(payloadSize)
            local scene = engine.Director:getInstance():getRunningScene()
            for i = 1, 1000 do
                local a
                if payloadSize > 0 then
                    local payload = string.rep('x', payloadSize) .. i
                    a = engine.CallFunc:create(function() ran = ran + #payload - #payload + 1 end)
                else
                    a = engine.CallFunc:create(function() ran = ran + 1 end)
                end
                if i % 2 == 0 then scene:runAction(a) end
            end
        end
        function heap() collectgarbage() collectgarbage() return collectgarbage('count') end
    )"),
              0);
    struct Case {
        int payload;
        double boundKB;  // 0: the round that sizes the tables
    };
    // Each round makes 20 batches of 1000 actions. With a payload of 1000 bytes that is about 20
    // MB if the functions were kept, against a bound of 400 KB.
    for (const Case& c : {Case{0, 0}, Case{0, 400}, Case{1000, 400}}) {
        ASSERT_EQ(run("before = heap()"), 0);
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(run("batch(" + std::to_string(c.payload) + ")"), 0);
            // Two frames follow each batch so that the actions run in it are over, and their
            // functions released, before the heap is measured.
            frame();
            frame();
        }
        ASSERT_EQ(run("grown = heap() - before"), 0);
        if (c.boundKB > 0) {
            EXPECT_LT(std::stod(global("grown")), c.boundKB) << c.payload;
        }
    }
    // Half of 20000 actions ran in each of three rounds, 3 * 10000, so no function was given back
    // before its call.
    EXPECT_EQ(global("ran"), "30000");
}

TEST_F(LuaEngineBindingsTest, UserDefaultAndFileUtils) {
    testsupport::TempDir dir;
    dir.write("assets/config/System.xml", "<r/>");
    auto* fu = engine::FileUtils::getInstance();
    fu->setWritablePath(dir.folder());
    fu->addSearchPath(dir.folder() + "assets");
    // Dropped after the writable path is set, so that the script's getInstance makes a new one
    // without keys from earlier use.
    engine::UserDefault::destroyInstance();
    // An unset 'name' reads as empty text, or as 'none' when that default is passed, which gives
    // "|none". The unset 'other' and 'm' fall back to true and 9, so the text ends in "true39".
    EXPECT_EQ(
        eval("local u = engine.UserDefault:getInstance()"
             " local a = u:getStringForKey('name') .. '|' .. u:getStringForKey('name', 'none')"
             " u:setStringForKey('name', 'kim') u:setBoolForKey('mute', true) u:setIntegerForKey('n', 3)"
             " u:flush()"
             " return a .. '|' .. u:getStringForKey('name') .. tostring(u:getBoolForKey('mute'))"
             " .. tostring(u:getBoolForKey('other', true)) .. u:getIntegerForKey('n') .. "
             "u:getIntegerForKey('m', 9)"),
        "|none|kimtruetrue39");
    // Read from the native side, to show that script and engine share one store.
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("name"), "kim");
    EXPECT_EQ(
        eval("local f = engine.FileUtils:getInstance() return f:getWritablePath() .. '|' .."
             " tostring(f:isFileExist('config/System.xml')) .. tostring(f:isFileExist('nope.xml')) .. '|' .."
             " f:fullPathForFilename('config/System.xml')"),
        dir.folder() + "|truefalse|" + dir.folder() + "assets/config/System.xml");
    engine::UserDefault::destroyInstance();
}

// Scripts reach the audio engine with the engine's defaults for what they leave out.
TEST_F(LuaEngineBindingsTest, SimpleAudioEngine) {
    testsupport::TempDir dir;
    dir.write("assets/sounds/theme.ogg", "");  // found; the silent backend never reads it
    engine::FileUtils::getInstance()->addSearchPath(dir.folder() + "assets");
    auto* audio = engine::SimpleAudioEngine::getInstance();
    audio->reset();
    // While paused the music counts as not playing, and after resuming as playing: "falsetrue".
    // The effects get ids 1 and 2, the music volume is 0.25, and the effects volume of 3 is
    // limited to 1.
    EXPECT_EQ(eval("local a = engine.SimpleAudioEngine:getInstance()"
                   " a:playBackgroundMusic('sounds/theme.ogg', true) a:pauseBackgroundMusic()"
                   " local paused = a:isBackgroundMusicPlaying() a:resumeBackgroundMusic()"
                   " a:setBackgroundMusicVolume(0.25) a:setEffectsVolume(3)"
                   " local first = a:playEffect('sounds/click.mp3')"
                   " local second = a:playEffect('sounds/boom.wav', true, 1.5, -0.5, 0.75)"
                   " a:pauseEffect(second) a:resumeEffect(second) a:stopEffect(second) a:pauseAllEffects()"
                   " return tostring(paused) .. tostring(a:isBackgroundMusicPlaying()) .. first .. second"
                   " .. a:getBackgroundMusicVolume() .. a:getEffectsVolume()"),
              "falsetrue120.251");
    EXPECT_TRUE(audio->isBackgroundMusicLooping());
    EXPECT_TRUE(audio->areEffectsPaused());
    // The record of the last effect outlives its stopEffect. It shows that the script's optional
    // arguments arrive in the order loop, pitch, pan, gain.
    const auto& last = audio->getLastEffect();
    EXPECT_EQ(last.path, "sounds/boom.wav");
    EXPECT_TRUE(last.loop);
    EXPECT_FLOAT_EQ(last.pitch, 1.5f);
    EXPECT_FLOAT_EQ(last.pan, -0.5f);
    EXPECT_FLOAT_EQ(last.gain, 0.75f);
    audio->reset();
}

}  // namespace

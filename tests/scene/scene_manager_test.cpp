/*
 * Drives the scene manager through the SceneTest fixture: scenes are started by name, then
 * changed, pushed and popped. The outcome is read from three places: the event codes an
 * EventRecorder collects, the current controller, and the director's running scene. The controller
 * is checked right after a call, the running scene after the next frame(). The other tests cover
 * the event table shared with the channel, the parsing of the preload list, the back key, the
 * answers to the exit question and the state left by destroy().
 */
#include "scene/SceneManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "SceneTestSupport.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/nodes/Scene.h"
#include "net/TcpClientManager.h"
#include "scene/SceneController.h"

namespace {

SceneManager* manager() {
    return SceneManager::getInstance();
}

// A code no scene or panel uses, so this test owns it.
constexpr auto kCode = static_cast<EventType>(90004);

// The scene manager is the channel's face: both reach one table.
TEST_F(SceneTest, RegisterAndDispatchReachTheEventChannel) {
    auto token = std::make_shared<int>(0);
    std::vector<std::string> seen;
    manager()->registerEvent(
        kCode, [&](ExtraParams params) { seen.push_back("manager:" + params.getStringValue("k")); }, token);
    EventChannel::getInstance()->registerEvent(
        kCode, [&](ExtraParams params) { seen.push_back("channel:" + params.getStringValue("k")); }, token);
    ExtraParams bag;
    bag.setValue("k", "v");
    manager()->dispatchEvent(kCode, bag);
    // Sent without a bag: both handlers still run and read the missing k as an empty string, hence
    // the two bare prefixes at the end.
    EventChannel::getInstance()->dispatchEvent(kCode);
    EXPECT_EQ(seen, (std::vector<std::string>{"manager:v", "channel:v", "manager:", "channel:"}));
}

TEST_F(SceneTest, PreloadLinesBecomeSheetKeys) {
    // Mixes CRLF, LF, a lone CR and blank lines between the entries. The last name carries .png
    // twice and each occurrence is replaced, so a0.png.png gives a0.plist.plist, while the .jpg
    // line keeps its own path as its key.
    writeAsset(
        "config/preload.txt",
        "ui/common.png\r\nui/map.pvr.ccz\n\n\r\nui/icon.jpg\rpublish/a/a0.png\npublish/b/a0.png.png\r\n");
    manager()->loadPreloads();
    const auto& preloads = manager()->getPreloads();
    const std::pair<const char*, const char*> expected[] = {
        {"ui/common.plist", "ui/common.png"},
        {"ui/map.plist", "ui/map.pvr.ccz"},
        {"ui/icon.jpg", "ui/icon.jpg"},
        {"publish/a/a0.plist", "publish/a/a0.png"},
        {"publish/b/a0.plist.plist", "publish/b/a0.png.png"},
    };
    for (const auto& [key, texture] : expected) {
        ASSERT_TRUE(preloads.count(key)) << key;
        EXPECT_EQ(preloads.at(key), texture);
    }
}

// Codes handed to the recorders. Each is expected in exactly one row of the table below, so a code
// fired during the wrong change makes that row fail.
const std::initializer_list<int> kSceneEvents = {35, 36, 40, 41, 45,  46,  49,  50,  58, 59,
                                                 61, 62, 63, 64, 136, 141, 182, 184, 263};

struct SceneChange {
    const char* from;
    const char* to;
    std::vector<int> events;
};

TEST_F(SceneTest, ShowSceneUnloadsTheOldSceneBeforeLoadingTheNew) {
    // A row lists the old scene's codes, then the new one's. In city to battle the closing 61 is
    // the code that pushing battle fires alone in the push test, so the six before it come from
    // leaving city. Changing to the scene that is already current fires nothing.
    const SceneChange cases[] = {
        {"logo", "login", {36, 40, 45}},
        {"login", "city", {46, 41, 49, 58}},
        {"city", "battle", {50, 59, 136, 141, 182, 184, 61}},
        {"battle", "create_role", {62, 263, 63}},
        {"create_role", "logo", {64, 35}},
        {"city", "city", {}},
    };
    for (const SceneChange& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        engine::Director::getInstance()->reset();
        start(c.from);
        EventRecorder recorder(kSceneEvents);
        engine::Scene* before = engine::Director::getInstance()->getRunningScene();
        manager()->showScene(c.to);
        EXPECT_EQ(recorder.codes, c.events);
        SceneController* current = manager()->getCurrentSceneController();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->getName(), c.to);
        frame();
        engine::Scene* running = engine::Director::getInstance()->getRunningScene();
        EXPECT_EQ(running, current->getScene());
        EXPECT_EQ(running->getUserData(), current);
        // The scene object stays the same only in the city to city row; the other rows must bring
        // a different one.
        EXPECT_EQ(running == before, std::string(c.from) == c.to);
    }
}

TEST_F(SceneTest, ShowSceneOfUnknownNameLogsAndChangesNothing) {
    start("login");
    EventRecorder recorder(kSceneEvents);
    engine::LogCapture cap;
    manager()->showScene("nowhere");
    EXPECT_EQ(cap.count("showScene : scene of nowhere not register"), 1u);
    EXPECT_TRUE(recorder.codes.empty());
    EXPECT_EQ(manager()->getCurrentSceneController()->getName(), "login");
}

TEST_F(SceneTest, ShowSceneBeforeTheEngineRunsASceneDoesNothing) {
    manager()->setFirstScene("logo");
    manager()->init();
    EventRecorder recorder(kSceneEvents);
    manager()->showScene("city");
    EXPECT_TRUE(recorder.codes.empty());
    EXPECT_EQ(manager()->getCurrentSceneController()->getName(), "logo");
}

TEST_F(SceneTest, PushKeepsTheCoveredSceneLoadedAndPopReturnsToIt) {
    start("city");
    EventRecorder recorder(kSceneEvents);
    // An unknown name and the name of the current scene are both refused, without any of the
    // recorded events.
    manager()->pushScene("nowhere");
    manager()->pushScene("city");
    EXPECT_TRUE(recorder.codes.empty());
    manager()->pushScene("battle");
    EXPECT_EQ(recorder.codes, std::vector<int>{61});
    EXPECT_EQ(manager()->getCurrentSceneController()->getName(), "battle");
    frame();
    manager()->popScene();
    EXPECT_EQ(manager()->getCurrentSceneController()->getName(), "city");
    frame();
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(),
              manager()->findSceneController("city")->getScene());
    // Still the single code of the push: city stayed loaded underneath, so returning to it fires
    // none of its load codes.
    EXPECT_EQ(recorder.codes, std::vector<int>{61});
    // After a destroy the scenes still name the freed controllers; popping must not revive one.
    manager()->pushScene("battle");
    frame();
    manager()->destroy();
    manager()->popScene();
    EXPECT_EQ(manager()->getCurrentSceneController(), nullptr);
}

TEST_F(SceneTest, BackKeyAsksToLeaveTheGame) {
    writeAsset("data/String.xml", "<strings><string key=\"exit_game_message\" value=\"Leave?\"/></strings>");
    start("login");
    EventRecorder recorder({423});
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->dispatchKey(engine::EventKeyboard::KeyCode::KEY_BACKSPACE, true);
    EXPECT_TRUE(recorder.codes.empty());
    // The listener stays after the login scene is left, and each press asks again.
    manager()->showScene("city");
    frame();
    dispatcher->dispatchKey(engine::EventKeyboard::KeyCode::KEY_BACK, true);
    dispatcher->dispatchKey(engine::EventKeyboard::KeyCode::KEY_BACK, true);
    ASSERT_EQ(recorder.codes, (std::vector<int>{423, 423}));
    const ExtraParams& bag = recorder.bags[0];
    EXPECT_EQ(bag.getStringValue("title"), "");
    // A missing string also reads as empty, so the value alone would not show that title is really
    // in the bag.
    EXPECT_TRUE(bag.hasProperty("title"));
    EXPECT_EQ(bag.getIntValue("style"), 17);
    EXPECT_EQ(bag.getIntValue("callbackEvent"), 25);
    EXPECT_EQ(bag.getStringValue("content"), "Leave?");
}

TEST_F(SceneTest, ExitGameAnsweredOtherThanOkLeavesEverythingRunning) {
    start("login");
    // Only 1 ends the game, as the next test shows; 0 and 2 are its direct neighbours.
    for (int button : {16, 0, 2}) {
        ExtraParams bag;
        bag.setValue("button", button);
        manager()->dispatchEvent(EVENT_EXIT_GAME, bag);
        EXPECT_FALSE(engine::Director::getInstance()->isEnded()) << button;
        EXPECT_NE(manager()->findSceneController("login"), nullptr) << button;
    }
}

TEST_F(SceneTest, ExitGameOkEndsTheProcessBeforeAnyLaterHandler) {
    // The threadsafe style starts the test binary again and reruns this test up to the
    // EXPECT_EXIT, so the child process does its own setup instead of going on from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    start("login");
    // Registered after the login controller's own handler: it must never run.
    manager()->registerEvent(EVENT_EXIT_GAME, [](ExtraParams) {
        std::fputs("late handler ran\n", stderr);
        manager()->showScene("city");
    });
    ExtraParams ok;
    ok.setValue("button", 1);
    // One EXPECT_EXIT takes one matcher on the child's stderr, so the same exit is played twice,
    // once for each line that must not appear.
    EXPECT_EXIT(
        {
            manager()->dispatchEvent(EVENT_EXIT_GAME, ok);
            std::fputs("the caller went on\n", stderr);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("late handler ran")));
    EXPECT_EXIT(
        {
            manager()->dispatchEvent(EVENT_EXIT_GAME, ok);
            std::fputs("the caller went on\n", stderr);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("the caller went on")));
}

TEST_F(SceneTest, DestroyReplacesTheConnectionManager) {
    start("login");
    TcpClientManager::getInstance()->setRepeatablePacket(77001);
    TcpClientManager::getInstance()->initClient(CLIENT_WORLD_SERVER, "127.0.0.1", 4321);
    manager()->destroy();
    // Fetched again after the destroy. The mark on 77001 and the port 4321 were given to the
    // instance before it, so this one answers false and 0.
    TcpClientManager* fresh = TcpClientManager::getInstance();
    EXPECT_FALSE(fresh->isRepeatablePacket(77001));
    EXPECT_EQ(fresh->getClient(CLIENT_WORLD_SERVER)->getPort(), 0);
}

}  // namespace

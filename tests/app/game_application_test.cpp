#include "app/GameApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/Files.h"
#include "../support/ProcessState.h"
#include "../support/TempDir.h"
#include "data/Calendar.h"
#include "data/Player.h"
#include "data/SystemManager.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Configuration.h"
#include "engine/base/Director.h"
#include "engine/base/GLView.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "login/LoginManager.h"
#include "scene/SceneController.h"
#include "scene/SceneManager.h"
#include "script/ScriptHelper.h"

namespace fs = std::filesystem;
using engine::ResolutionPolicy;
using testsupport::writeFile;

namespace {

class GameApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(_assets);
        fs::create_directories(_data);
        testsupport::freshProcessState();
        auto* fileUtils = engine::FileUtils::getInstance();
        fileUtils->setDefaultResourceRootPath(_assets);
        fileUtils->setWritablePath(_data);
    }

    void TearDown() override { testsupport::freshProcessState(); }

    static void writeSystemXml(const std::string& folder, const std::string& entries) {
        writeFile(folder + "config/System.xml", "<System>" + entries + "</System>");
    }

    static void useView(float w, float h) {
        engine::GLView* view = engine::GLView::create("test");
        view->setFrameSize(w, h);
        engine::Director::getInstance()->setOpenGLView(view);
    }

    testsupport::TempDir _root{"citadel-app"};
    const std::string _assets = _root.folder() + "assets/", _data = _root.folder() + "data/";
};

size_t indexOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// The download directory's System.xml (of an installed update newer than the application) must win
// over the packaged one, and the flag it sets must reach the statistics: search paths, then
// configuration, then statistics.
TEST_F(GameApplicationTest, LaunchRunsItsStepsInOrder) {
    writeSystemXml(_assets, R"(<entry name="showFps" value="false"/>)");
    writeSystemXml(_data + "download/", R"(<entry name="showFps" value="true"/>)");
    engine::UserDefault::getInstance()->setStringForKey("current-version-code", "9.9");
    useView(1280, 720);
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();

    Calendar::s_startupTime = {};
    engine::LogCapture log;
    GameApplication app;
    EXPECT_TRUE(app.onLaunch());

    auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "GameApplication::onLaunch");
    const std::string downloadLine = "downloadPath path is " + _data + "download";
    // The crash report's init is silent, so the search paths come right after the launch line.
    EXPECT_EQ(indexOf(lines, downloadLine), 1u) << "missing or late: " << downloadLine;
    EXPECT_NE(Calendar::s_startupTime.seconds, 0) << "the start-up time is recorded";

    auto paths = engine::FileUtils::getInstance()->getSearchPaths();
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(paths[0], _data + "download/");
    EXPECT_EQ(paths[1], _data);
    EXPECT_EQ(paths[2], _assets);

    auto* director = engine::Director::getInstance();
    EXPECT_TRUE(director->isDisplayStats());
    EXPECT_EQ(director->getOpenGLView(), view) << "an existing view is kept";
    EXPECT_EQ(engine::Configuration::getInstance()->getValue("texture.pixel_format_for_png"), "rgba4444");
    EXPECT_EQ(director->getAnimationInterval(), 0.016666666666666666);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::FIXED_HEIGHT);
}

// The first script runs before the scene manager starts, so the first scene it names is the one
// the scene manager opens; the script bridge appends the two script folders to the search paths.
TEST_F(GameApplicationTest, FirstScriptRunsBeforeTheSceneManager) {
    fs::create_directories(_assets + "script/logo");
    std::ofstream(_assets + "script/logo/logo_widget.lua")
        << "SceneManager:getInstance():setFirstScene(\"login\")\n";
    useView(1280, 720);
    ScriptHelper::reset();
    GameApplication app;
    app.onLaunch();

    SceneController* current = SceneManager::getInstance()->getCurrentSceneController();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->getName(), "login");
    auto paths = engine::FileUtils::getInstance()->getSearchPaths();
    ASSERT_GE(paths.size(), 5u);
    EXPECT_EQ(paths[3], _data + "download/script/");
    EXPECT_EQ(paths[4], _assets + "script/");
}

TEST_F(GameApplicationTest, LaunchCreatesTheViewWhenThereIsNone) {
    GameApplication app;
    app.onLaunch();
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getViewName(), "My Game");
}

// Only an entry of exactly "true" turns statistics on; launch applies the flag either way.
TEST_F(GameApplicationTest, StatisticsFollowTheShowFpsEntry) {
    const struct {
        const char* entries;
        bool missingFile;
    } cases[] = {
        {R"(<entry name="test" value="true"/>)", false},
        {R"(<entry name="showFps" value="TRUE"/>)", false},
        {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missingFile ? "no System.xml" : c.entries);
        SystemManager::destroyInstance();
        std::error_code ec;
        fs::remove_all(_assets + "config", ec);
        if (!c.missingFile) writeSystemXml(_assets, c.entries);
        engine::FileUtils::getInstance()->reset();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(_assets);
        engine::FileUtils::getInstance()->setWritablePath(_data);
        engine::Director::getInstance()->setDisplayStats(true);
        useView(1280, 720);

        GameApplication app;
        EXPECT_TRUE(app.onLaunch());
        EXPECT_FALSE(engine::Director::getInstance()->isDisplayStats());
    }
}

TEST_F(GameApplicationTest, ScreenAdaptationPicksThePolicyByAspectRatio) {
    const struct {
        float w, h;
        ResolutionPolicy policy;
    } cases[] = {
        {720, 1280, ResolutionPolicy::FIXED_HEIGHT},  // portrait report of a 1280x720 screen
        {1280, 720, ResolutionPolicy::FIXED_HEIGHT},
        {1024, 768, ResolutionPolicy::FIXED_WIDTH},
        {768, 1024, ResolutionPolicy::FIXED_WIDTH},
        {960, 640, ResolutionPolicy::FIXED_HEIGHT},  // exactly 1.5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
        useView(c.w, c.h);
        GameApplication app;
        app.onLaunch();
        engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
        engine::Size design = view->getDesignResolutionSize();
        if (c.policy == ResolutionPolicy::FIXED_WIDTH)
            EXPECT_FLOAT_EQ(design.width, 960.f);
        else
            EXPECT_FLOAT_EQ(design.height, 640.f);
    }
}

TEST_F(GameApplicationTest, BackgroundAndForegroundPauseAndResumeDrawingAndSound) {
    auto* audio = engine::SimpleAudioEngine::getInstance();
    auto* director = engine::Director::getInstance();
    writeFile(_assets + "music/theme.mp3", "");  // found; the silent backend never reads it
    audio->playBackgroundMusic("music/theme.mp3", true);
    GameApplication app;
    engine::LogCapture log;

    app.onEnterBackground();
    EXPECT_FALSE(director->isAnimating());
    EXPECT_TRUE(audio->isBackgroundMusicPaused());
    EXPECT_TRUE(audio->areEffectsPaused());

    app.onEnterForeground();
    EXPECT_TRUE(director->isAnimating());
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(audio->areEffectsPaused());
    // The reminders are left alone.
    EXPECT_EQ(log.count("AlarmHelper"), 0u);
}

// Login type 1 reconnects to the servers; every other type asks the platform to log in again, which
// the handler announces with its debug line.
TEST_F(GameApplicationTest, ActivityStartTakesThePlatformPathForOtherLoginTypes) {
    const struct {
        LoginType type;
        bool platformPath;
    } cases[] = {{LOGIN_TYPE_PIMORA, false}, {LOGIN_TYPE_TOVAN, true}, {LOGIN_TYPE_GUEST, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Player::getInstance()->setLoginType(c.type);
        engine::LogCapture log;
        GameApplication app;
        app.onActivityStart();
        // The reminders are withdrawn first, whatever the login type.
        ASSERT_FALSE(log.lines().empty());
        EXPECT_EQ(log.lines().front(),
                  "java: com/kestrova/vurn/Vellumir/utils/AlarmHelper.clearNotification()");
        EXPECT_EQ(log.count("GameApplication::onActivityStart"), c.platformPath ? 1u : 0u);
        EXPECT_EQ(log.count("publisher: log in again"), c.platformPath ? 1u : 0u);
        EXPECT_EQ(log.count("reconnect 1 with status 0"), c.platformPath ? 0u : 1u);
    }
}

// Stop drops the connections only while the login manager's flag asks for it.
TEST_F(GameApplicationTest, ActivityStopDisconnectsWhenTheFlagIsSet) {
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        LoginManager::getInstance()->setDisconnectWhenEnterBackground(flag);
        engine::LogCapture log;
        GameApplication app;
        app.onActivityStop();
        EXPECT_EQ(log.count("disconnect "), flag ? 1u : 0u);
    }
    LoginManager::getInstance()->setDisconnectWhenEnterBackground(true);
}

}  // namespace

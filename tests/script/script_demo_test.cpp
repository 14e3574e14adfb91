// The demo's first script, run as the launch runs it, against the packaged demo assets.
#include <string>

#include "ScriptFixture.h"
#include "engine/base/Director.h"

using scripttest::ScriptTest;

// Runs the demo's logo script with its real configuration, captures what it prints, and then steps
// the main loop to let its timer fire. The script prints some lines at once and one on the first
// frame, so the strings may be loaded after it starts but must be there before that frame.
TEST_F(ScriptTest, DemoLogoScriptReadsTheConfigurationAndReportsOnTheFirstFrame) {
    auto* fu = engine::FileUtils::getInstance();
    fu->setDefaultResourceRootPath(std::string(CITADEL_SOURCE_DIR) + "/examples/demo/");
    ASSERT_TRUE(SystemManager::getInstance()->load("config/System.xml"));
    // Capturing begins before the engine starts, since the script prints while it is being run.
    testing::internal::CaptureStdout();
    engine::LogCapture log;
    EXPECT_EQ(ScriptHelper::startScriptEngine("logo/logo_widget.lua"), 0);
    LocaleStringManager::getInstance()->load("data/String.xml");
    engine::Director::getInstance()->mainLoop(1.f / 60);
    // A second frame would expose a timer that repeats.
    engine::Director::getInstance()->mainLoop(1.f / 60);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("logo_widget: start\n"), std::string::npos) << out;
    EXPECT_NE(out.find("logo_widget: test mode true, show fps false, server list http://"), std::string::npos)
        << out;
    EXPECT_NE(out.find("logo_widget: timer "), std::string::npos) << out;
    const std::string busy = "logo_widget: first frame: network_busy = " +
                             LocaleStringManager::getInstance()->getLocaleString("network_busy", "") + "\n";
    EXPECT_NE(out.find(busy), std::string::npos) << out;
    // The first and last occurrence coincide only if the line was printed once.
    EXPECT_EQ(out.find(busy), out.rfind(busy)) << "the timer ran once";
    EXPECT_FALSE(log.contains("[LUA ERROR] logo/logo_widget.lua")) << "the script itself ran without errors";
}

// The bundled demo's panels, run from examples/demo as the game runs them.
#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "engine/base/EventDispatcher.h"
#include "engine/lua/LuaEngine.h"
#include "engine/nodes/Scene.h"
#include "engine/ui/Widget.h"
#include "scene/SceneController.h"
#include "scene/TabWidgetController.h"
#include "scene/WidgetController.h"
#include "script/ScriptHelper.h"

namespace {

// Swaps the base fixture's asset folder for examples/demo, so the panels load from the bundled
// files while anything written lands in the temporary folder.
class DemoTest : public SceneTest {
protected:
    void SetUp() override {
        // Must run first: the base resets the process state and sets its own search path, which
        // would undo the paths set below.
        SceneTest::SetUp();
        auto* files = engine::FileUtils::getInstance();
        files->setDefaultResourceRootPath(std::string(CITADEL_SOURCE_DIR) + "/examples/demo/");
        files->setSearchPaths({});
        files->setWritablePath(_dir.string() + "/");
    }
    static WidgetController* panel(const char* name) {
        return SceneManager::getInstance()->findWidgetController(name);
    }
    // Began and ended arrive at one point with no frame between or after, so a test that checks
    // right after a touch relies on the handler acting during dispatch.
    static void touch(float x, float y) {
        auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
        dispatcher->dispatchTouches(engine::EventTouch::EventCode::BEGAN, {{1, x, y}});
        dispatcher->dispatchTouches(engine::EventTouch::EventCode::ENDED, {{1, x, y}});
    }
};

TEST_F(DemoTest, LogoThenLoginWithItsPanels) {
    ASSERT_EQ(ScriptHelper::startScriptEngine("demo/panels.lua"), 0);
    start("logo");
    auto* director = engine::Director::getInstance();
    WidgetController* logo = panel("ui_logo/ui_logo.ExportJson");
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(logo->getUIWidget(), nullptr);
    EXPECT_EQ(logo->getUIWidget()->getParent(), director->getRunningScene());

    // Ten steps of 0.25 seconds give the logo at most 2.5 seconds to hand over; the bound makes a
    // stuck logo fail the assertion below instead of hanging the test.
    for (int i = 0; i < 10 && SceneManager::getInstance()->getCurrentSceneController()->getName() != "login";
         ++i)
        director->mainLoop(0.25f);
    frame();
    ASSERT_EQ(SceneManager::getInstance()->getCurrentSceneController()->getName(), "login");
    // The controller pointer taken before the scene change is still used here: leaving the scene
    // drops the panel's widget, while the controller stays alive.
    EXPECT_EQ(logo->getUIWidget(), nullptr);

    const std::pair<const char*, int> panels[] = {{"ui_login_bg/ui_login_bg.ExportJson", 5},
                                                  {"ui_login/ui_login.ExportJson", 20},
                                                  {"ui_login_options/ui_login_options.ExportJson", 30}};
    for (const auto& [name, z] : panels) {
        SCOPED_TRACE(name);
        WidgetController* p = panel(name);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->getUIWidget(), nullptr);
        EXPECT_EQ(p->getUIWidget()->getParent(), director->getRunningScene());
        EXPECT_EQ(p->getUIWidget()->getLocalZOrder(), z);
    }
    auto* login = dynamic_cast<TabWidgetController*>(panel("ui_login/ui_login.ExportJson"));
    auto* options =
        dynamic_cast<CheckTabWidgetController*>(panel("ui_login_options/ui_login_options.ExportJson"));
    ASSERT_TRUE(login && options);
    EXPECT_EQ(login->getCurrentTabIndex(), 0);
    EXPECT_EQ(options->getCurrentTabIndex(), 0);

    // The scripts' header listeners switch tabs; pressing the open check tab closes it.
    touch(200, 600);
    EXPECT_EQ(login->getCurrentTabIndex(), 1);
    // Tab 0 is open, so pressing its header leaves no tab open, which the index shows as -1; the
    // next touch opens tab 1 from that state.
    touch(680, 140);
    EXPECT_EQ(options->getCurrentTabIndex(), -1);
    touch(800, 140);
    EXPECT_EQ(options->getCurrentTabIndex(), 1);

    // The back key asks through the message box; Cancel keeps the game, OK leaves it.
    WidgetController* box = panel("ui_priority_messagebox/ui_priority_messagebox.ExportJson");
    ASSERT_NE(box, nullptr);
    auto* dispatcher = director->getEventDispatcher();
    dispatcher->dispatchKey(engine::EventKeyboard::KeyCode::KEY_BACK, true);
    ASSERT_NE(box->getUIWidget(), nullptr);
    EXPECT_EQ(box->getUIWidget()->getLocalZOrder(), 120);
    touch(580, 200);
    EXPECT_EQ(box->getUIWidget(), nullptr);
    EXPECT_FALSE(director->isEnded());
    dispatcher->dispatchKey(engine::EventKeyboard::KeyCode::KEY_BACK, true);
    // The threadsafe style starts the test binary afresh and replays this test up to the exit
    // statement, so the OK touch ends the child process and the test run itself goes on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(touch(380, 200), ::testing::ExitedWithCode(0), "");
}

}  // namespace

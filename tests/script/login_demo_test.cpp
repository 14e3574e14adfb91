// The demo's login scripts on their own: the message box and tips panels with and without their layouts,
// and the handling of the game server's login reply.
#include <memory>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "data/Player.h"
#include "engine/base/Director.h"
#include "engine/base/EventDispatcher.h"
#include "engine/nodes/Scene.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "net/Amf3Object.h"
#include "net/TcpClientManager.h"
#include "scene/MessageBoxWidget.h"
#include "scene/SceneManager.h"
#include "scene/TipsWidget.h"
#include "scene/WidgetController.h"

namespace {

constexpr EventType kAnswerEvent = static_cast<EventType>(4242);

class LoginDemoTest : public scripttest::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        for (const char* name : {"panels.lua", "login_flow.lua"})
            assets.write(std::string("script/login/") + name,
                         readSource(std::string("examples/demo/script/login/") + name));
        start();
        for (EventType code : {kAnswerEvent, EVENT_HIDE_MESSAGEBOX_WIDGET, EVENT_HIDE_TIPS_WIDGET,
                               EVENT_GAME_SERVER_LOGIN_SUCCESS, EVENT_GAME_SERVER_LOGIN_FAILED})
            SceneManager::getInstance()->registerEvent(
                code,
                [this, code](ExtraParams p) {
                    seen.push_back({code, std::move(p)});
                },
                owner);
    }
    void TearDown() override {
        owner.reset();
        ScriptTest::TearDown();
    }
    static std::string readSource(const std::string& rel) {
        return engine::FileUtils::getInstance()->getStringFromFile(std::string(CITADEL_SOURCE_DIR) + "/" +
                                                                   rel);
    }
    void frame(float dt = 1.0f / 60) { engine::Director::getInstance()->mainLoop(dt); }
    // The demo's own layouts of the script panels, and a running scene to show them on.
    void packageLayoutsAndRunAScene() {
        for (const char* folder : {"ui_messagebox", "ui_tips"}) {
            const std::string rel = std::string("publish/") + folder + "/" + folder + ".ExportJson";
            assets.write(rel, readSource("examples/demo/" + rel));
        }
        // The tutorial hooks every real panel calls come with the demo's own panels.
        ASSERT_EQ(run("function onGuideShow() end function onGuideHide() end"), 0);
        SceneManager::getInstance()->setFirstScene("city");
        SceneManager::getInstance()->init();
        frame();
    }
    static WidgetController* panel(const char* folder) {
        return SceneManager::getInstance()->findWidgetController(std::string(folder) + "/" + folder +
                                                                 ".ExportJson");
    }
    static void press(float x, float y) {
        auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
        dispatcher->dispatchTouches(engine::EventTouch::EventCode::BEGAN, {{1, x, y}});
        dispatcher->dispatchTouches(engine::EventTouch::EventCode::ENDED, {{1, x, y}});
    }
    std::vector<EventType> codes() const {
        std::vector<EventType> out;
        for (const auto& s : seen) out.push_back(s.code);
        return out;
    }

    struct Seen {
        EventType code;
        ExtraParams params;
    };
    std::vector<Seen> seen;
    std::shared_ptr<int> owner = std::make_shared<int>(0);
};

// Nobody can press a button of a box without a layout: it closes and gives its default answer at the
// next frame, OK whenever it has an OK button.
TEST_F(LoginDemoTest, MessageBoxWithoutItsLayoutAnswersWithItsDefaultButton) {
    ASSERT_EQ(run("require('login.panels')"), 0);
    const struct {
        int style;
        int button;
    } cases[] = {{MESSAGE_BOX_STYLE_ALL, MESSAGE_BOX_BUTTON_OK},
                 {MESSAGE_BOX_STYLE_OK, MESSAGE_BOX_BUTTON_OK},
                 {MESSAGE_BOX_STYLE_CANCEL, MESSAGE_BOX_BUTTON_CANCEL},
                 {MESSAGE_BOX_STYLE_NONE, MESSAGE_BOX_BUTTON_OK}};
    for (const auto& c : cases) {
        seen.clear();
        MessageBoxWidget::showMessage("Title", "Content", kAnswerEvent, c.style);
        EXPECT_TRUE(seen.empty()) << c.style;
        frame();
        ASSERT_EQ(codes(), (std::vector<EventType>{EVENT_HIDE_MESSAGEBOX_WIDGET, kAnswerEvent})) << c.style;
        EXPECT_EQ(seen[1].params.getIntValue("button"), c.button) << c.style;
        frame();
        EXPECT_EQ(seen.size(), 2u) << "answered once";
    }
}

// On its layout the box waits for a press; only the buttons of its style can be pressed. "ok" is at
// (380,230) on the screen, "cancel" at (580,230).
TEST_F(LoginDemoTest, MessageBoxOnItsLayoutAnswersThePressedButton) {
    packageLayoutsAndRunAScene();
    ASSERT_EQ(run("require('login.panels')"), 0);
    const struct {
        int style;
        float x;
        int button;  // 0: the press hits no button and the box stays
    } cases[] = {{MESSAGE_BOX_STYLE_ALL, 380, MESSAGE_BOX_BUTTON_OK},
                 {MESSAGE_BOX_STYLE_ALL, 580, MESSAGE_BOX_BUTTON_CANCEL},
                 {MESSAGE_BOX_STYLE_OK, 580, 0},
                 {MESSAGE_BOX_STYLE_CANCEL, 380, 0}};
    WidgetController* box = panel("ui_messagebox");
    ASSERT_NE(box, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style * 1000 + static_cast<int>(c.x));
        seen.clear();
        MessageBoxWidget::showMessage("Title", "Content", kAnswerEvent, c.style);
        frame();
        frame();
        EXPECT_TRUE(seen.empty()) << "no answer before a press";
        ASSERT_NE(box->getUIWidget(), nullptr);
        EXPECT_EQ(box->getUIWidget()->getParent(), engine::Director::getInstance()->getRunningScene());
        for (const char* name : {"title", "content"}) {
            auto* text = dynamic_cast<engine::Text*>(box->findWidget(name));
            ASSERT_NE(text, nullptr) << name;
            EXPECT_EQ(text->getString(), name == std::string("title") ? "Title" : "Content");
        }
        press(c.x, 230);
        if (c.button == 0) {
            EXPECT_TRUE(seen.empty());
            EXPECT_NE(box->getUIWidget(), nullptr);
            SceneManager::getInstance()->dispatchEvent(EVENT_HIDE_MESSAGEBOX_WIDGET);
            continue;
        }
        ASSERT_EQ(codes(), (std::vector<EventType>{EVENT_HIDE_MESSAGEBOX_WIDGET, kAnswerEvent}));
        EXPECT_EQ(seen[1].params.getIntValue("button"), c.button);
        EXPECT_EQ(box->getUIWidget(), nullptr) << "closed by its answer";
        frame();
        EXPECT_EQ(seen.size(), 2u) << "answered once";
    }
}

// The tips line on its layout carries the text; an empty one keeps the panel hidden.
TEST_F(LoginDemoTest, TipsOnTheirLayoutShowTheTextAndHideAnEmptyOne) {
    packageLayoutsAndRunAScene();
    ASSERT_EQ(run("require('login.panels')"), 0);
    WidgetController* tips = panel("ui_tips");
    ASSERT_NE(tips, nullptr);
    TipsWidget::showTips("hello");
    ASSERT_NE(tips->getUIWidget(), nullptr);
    EXPECT_TRUE(tips->getUIWidget()->isVisible());
    auto* text = dynamic_cast<engine::Text*>(tips->findWidget("content"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "hello");
    TipsWidget::showTips("");
    ASSERT_NE(tips->getUIWidget(), nullptr);
    EXPECT_FALSE(tips->getUIWidget()->isVisible());
    frame(2.5f);
    EXPECT_EQ(codes(), (std::vector<EventType>{EVENT_HIDE_TIPS_WIDGET}));
    EXPECT_EQ(tips->getUIWidget(), nullptr);
}

TEST_F(LoginDemoTest, TipsHideThemselvesAndEmptyTipsAreNotShown) {
    ASSERT_EQ(run("require('login.panels')"), 0);
    TipsWidget::showTips("");
    frame(5.0f);
    EXPECT_TRUE(seen.empty());
    TipsWidget::showTips("hello");
    frame(1.0f);
    EXPECT_TRUE(seen.empty());
    frame(1.5f);
    EXPECT_EQ(codes(), (std::vector<EventType>{EVENT_HIDE_TIPS_WIDGET}));
    frame(5.0f);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(LoginDemoTest, GameServerReplyOpensTheSessionOrReportsTheFailure) {
    Player::getInstance();
    ASSERT_EQ(run("require('login.login_flow')"), 0);
    TcpClientManager* connections = TcpClientManager::getInstance();
    const auto reply = [](int errCode, const char* err) {
        Amf3Object* m = Amf3Object::create();
        m->setType(MSG_USER_INFO);
        if (errCode) {
            m->setValue("errCode", errCode);
            m->setValue("err", std::string(err));
        } else {
            m->setValue("userId", 1001L);
            m->setValue("casId", 3);
        }
        return m;
    };
    // A logout since the script loaded has replaced the player record: the reply fills the new one.
    Player::purge();
    connections->onMessage(CLIENT_GAME_SERVER, reply(0, ""));
    EXPECT_EQ(codes(), (std::vector<EventType>{EVENT_GAME_SERVER_LOGIN_SUCCESS}));
    EXPECT_EQ(Player::getInstance()->getId(), 1001);

    seen.clear();
    // A refused repeat is not a failure: the first request's reply is still to come.
    connections->onMessage(CLIENT_GAME_SERVER, reply(-60000, "busy"));
    EXPECT_TRUE(seen.empty());
    connections->onMessage(CLIENT_GAME_SERVER, reply(7, "server full"));
    ASSERT_EQ(codes(), (std::vector<EventType>{EVENT_GAME_SERVER_LOGIN_FAILED}));
    EXPECT_EQ(seen[0].params.getStringValue("content"), "server full");
}

}  // namespace

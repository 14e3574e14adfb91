// The demo's login scripts on their own: the message box and tips panels without their layouts, and the
// handling of the game server's login reply.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Director.h"
#include "login/Player.h"
#include "net/Amf3Object.h"
#include "net/TcpClientManager.h"
#include "scene/MessageBoxWidget.h"
#include "scene/SceneManager.h"
#include "scene/TipsWidget.h"
#include "script_fixture.h"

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
        TcpClientManager::getInstance()->destroy();
        TcpClientManager::getInstance()->resetFlags();
        ScriptTest::TearDown();
    }
    static std::string readSource(const std::string& rel) {
        return engine::FileUtils::getInstance()->getStringFromFile(std::string(CITADEL_SOURCE_DIR) + "/" +
                                                                   rel);
    }
    void frame(float dt = 1.0f / 60) { engine::Director::getInstance()->mainLoop(dt); }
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

/*
 * Hands decoded messages straight to TcpClientManager::onMessage, with no socket involved, and
 * checks what the built-in packet factories make of them. The fixture starts from a fresh process
 * state, records a chosen set of scene events in posting order, then registers the factories and
 * the start-over handler. Each test builds a message, routes it by its command and compares the
 * recorded events, the captured log or the player and formation singletons with what it expects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "../support/ProcessState.h"
#include "core/EventChannel.h"
#include "core/ExtraParams.h"
#include "data/FormationManager.h"
#include "data/Player.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "login/LoginManager.h"
#include "net/Amf3Object.h"
#include "net/BuiltinPacketFactories.h"
#include "net/InitPacketFactories.h"
#include "net/TcpClientManager.h"

namespace {

struct Event {
    int code;
    std::string content;
    std::string token;
    bool operator==(const Event&) const = default;
};

// Counts the message-handler calls of one command, in order, into a shared log.
struct CountingFactory : PacketFactory {
    // Shared between factories, so that the order of calls across different commands can be read
    // from one list.
    std::shared_ptr<std::vector<int>> log;
    explicit CountingFactory(std::shared_ptr<std::vector<int>> l) : log(std::move(l)) {}
    void onMessage(TcpClientType, const Amf3Object* m) override { log->push_back(m->getType()); }
};

Amf3Object* message(int cmd) {
    Amf3Object* m = Amf3Object::create();
    m->setType(cmd);
    return m;
}

// A non-zero errCode is what sends a message to a factory's error handling instead of its normal
// message handling.
Amf3Object* failure(int cmd, int errCode, const char* err) {
    Amf3Object* m = message(cmd);
    m->setValue("errCode", errCode);
    m->setValue("err", std::string(err));
    return m;
}

struct FactoryFixture : ::testing::Test {
    TcpClientManager* manager = nullptr;
    std::vector<Event> events;
    // The event handlers capture the fixture's this, so they are registered with this owner, which
    // goes when the test ends.
    std::shared_ptr<int> owner = std::make_shared<int>(0);

    void SetUp() override {
        testsupport::freshProcessState();
        manager = TcpClientManager::getInstance();
        // Events outside these eight leave no trace in the list, so an exact comparison of events
        // speaks for these eight alone.
        for (EventType e : {EVENT_WORLD_SERVER_LOGIN_SUCCESS, EVENT_WORLD_SERVER_LOGIN_FAILED,
                            EVENT_BIND_SUCCESS, EVENT_BIND_FAIL, EVENT_LOGOUT, EVENT_USER_SHOW,
                            EVENT_HIDE_LOADING_WIDGET, EVENT_SHOW_TIPS_WIDGET}) {
            EventChannel::getInstance()->registerEvent(
                e,
                [this, e](ExtraParams p) {
                    // An event posted without content or token is recorded with empty strings,
                    // which is why the expected lists spell out "" for both.
                    events.push_back({e, p.getStringValue("content"), p.getStringValue("token")});
                },
                owner);
        }
        InitPacketFactories();
        // The login manager is first asked for inside the handler, so a test that never starts
        // over does not create it here. Once created it may post events of its own, so the tests
        // that start over check the first events and the last one rather than the whole list.
        setStartOverHandler([] { LoginManager::getInstance()->logoutAndToLoginScene(); });
    }
    void TearDown() override {
        testsupport::freshProcessState();
        owner.reset();
    }
    void route(const Amf3Object* m, TcpClientType type = CLIENT_WORLD_SERVER) { manager->onMessage(type, m); }
};

TEST_F(FactoryFixture, StartUpRegistersTheSevenBuiltInFactories) {
    // The cast gives null both for a missing factory and for one of another type, so one check
    // covers registration and type.
    EXPECT_NE(dynamic_cast<EchoPacketFactory*>(manager->getFactory(MSG_ECHO)), nullptr);
    EXPECT_NE(dynamic_cast<UserBindPacketFactory*>(manager->getFactory(MSG_USER_BIND)), nullptr);
    EXPECT_NE(dynamic_cast<ComposePacketFactory*>(manager->getFactory(MSG_USER_SHOW)), nullptr);
    EXPECT_NE(dynamic_cast<HeartBeatPacketFactory*>(manager->getFactory(MSG_HEART_BEAT)), nullptr);
    EXPECT_NE(dynamic_cast<TokenPacketFactory*>(manager->getFactory(MSG_USER_LOGIN)), nullptr);
    EXPECT_NE(
        dynamic_cast<FormationUpgradePacketFactory*>(manager->getFactory(MSG_FORMATION_UPGRADE_SUCCESS)),
        nullptr);
    EXPECT_NE(dynamic_cast<FormationListPacketFactory*>(manager->getFactory(MSG_FORMATION_LIST)), nullptr);
    EXPECT_EQ(manager->getFactory(MSG_REFRESHTOKEN_TO_SERVER), nullptr);
}

TEST_F(FactoryFixture, DefaultErrorHandlingShowsTheTextAndHidesTheLoadingPanel) {
    engine::LogCapture cap;
    route(failure(MSG_ECHO, 3, "try later"));
    EXPECT_TRUE(cap.contains("packet for cmd=-1 return error with amf3 "));
    // The text comes before the hiding of the loading panel here; the relogin error in
    // LoginErrorsFailOrStartOver posts the two the other way round.
    EXPECT_EQ(events, (std::vector<Event>{{EVENT_SHOW_TIPS_WIDGET, "try later", ""},
                                          {EVENT_HIDE_LOADING_WIDGET, "", ""}}));
    cap.clear();
    route(message(MSG_ECHO));
    EXPECT_TRUE(cap.contains("recv amf3"));
}

TEST_F(FactoryFixture, ABundleRoutesEachElementThenShowsTheUser) {
    auto order = std::make_shared<std::vector<int>>();
    manager->registerFactory(501, new CountingFactory(order));
    manager->registerFactory(502, new CountingFactory(order));
    Amf3Object* bundle = message(MSG_USER_SHOW);
    // 777 has no factory. It must be logged and passed over without ending the loop, so the second
    // 501 after it is still routed and the order reads 501, 502, 501.
    bundle->setVectorValue("maps",
                           std::vector<Amf3Object*>{message(501), message(502), message(777), message(501)});
    engine::LogCapture cap;
    route(bundle);
    EXPECT_EQ(*order, (std::vector<int>{501, 502, 501}));
    EXPECT_TRUE(cap.contains("tcp packet is not handled with type=777"));
    EXPECT_EQ(events, (std::vector<Event>{{EVENT_USER_SHOW, "", ""}}));

    // A message without "maps" counts as an empty bundle and still shows the user.
    events.clear();
    route(message(MSG_USER_SHOW));
    EXPECT_EQ(events, (std::vector<Event>{{EVENT_USER_SHOW, "", ""}}));
}

TEST_F(FactoryFixture, TheLoginReplyFillsThePlayerRecord) {
    Amf3Object* m = message(MSG_USER_LOGIN);
    m->setValue("aid", std::string("acc-1"));
    m->setValue("sid", std::string("session-9"));
    m->setValue("gip", std::string("10.0.0.7"));
    m->setValue("zoneid", std::string("z3"));
    m->setValue("gport", 8100);
    m->setValue("pType", 2);
    route(m);
    Player* p = Player::getInstance();
    EXPECT_EQ(p->getName(), "acc-1");
    EXPECT_EQ(p->getSessionId(), "session-9");
    EXPECT_EQ(p->getServerIp(), "10.0.0.7");
    EXPECT_EQ(p->getZoneId(), "z3");
    EXPECT_EQ(p->getServerPort(), 8100);
    EXPECT_EQ(p->getZoneType(), 2);
    // The success event carries the reply's sid as its token.
    EXPECT_EQ(events, (std::vector<Event>{{EVENT_WORLD_SERVER_LOGIN_SUCCESS, "", "session-9"}}));

    // A reply without fields overwrites the record instead of keeping old values: the port goes
    // from 8100 back to 0.
    route(message(MSG_USER_LOGIN));
    EXPECT_EQ(Player::getInstance()->getServerPort(), 0);
}

TEST_F(FactoryFixture, LoginErrorsFailOrStartOver) {
    engine::LogCapture cap;
    route(failure(MSG_USER_LOGIN, 7, "wrong account"));
    EXPECT_TRUE(cap.contains("login error:wrong account"));
    // Only the failure event; whoever handles it (the login manager, once it exists) may add its own.
    EXPECT_EQ(
        std::count(events.begin(), events.end(), Event{EVENT_WORLD_SERVER_LOGIN_FAILED, "wrong account", ""}),
        1);
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(), [](const Event& e) { return e.code == EVENT_LOGOUT; }),
        0);

    events.clear();
    // Set to a logged-in state first, so that LOGIN_STATUS_NOT at the end proves the start-over
    // handler ran.
    Player::getInstance()->setLoginStatus(LOGIN_STATUS_WORLD_SERVER);
    route(failure(MSG_USER_LOGIN, TokenPacketFactory::kErrorRelogin, "expired"));
    // Guards the indexing below. Other events may lie between the second and the last, but the
    // logout has to come last.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], (Event{EVENT_HIDE_LOADING_WIDGET, "", ""}));
    EXPECT_EQ(events[1], (Event{EVENT_SHOW_TIPS_WIDGET, "expired", ""}));
    EXPECT_EQ(events.back().code, EVENT_LOGOUT);
    EXPECT_EQ(Player::getInstance()->getLoginStatus(), LOGIN_STATUS_NOT);
}

// Success and failure differ in the third event and in the text shown; both then go through the
// start-over handler and end in a logout.
TEST_F(FactoryFixture, BindRepliesLogOutEitherWay) {
    route(message(MSG_USER_BIND));
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].code, EVENT_SHOW_TIPS_WIDGET);
    EXPECT_EQ(events[1].code, EVENT_HIDE_LOADING_WIDGET);
    EXPECT_EQ(events[2].code, EVENT_BIND_SUCCESS);
    EXPECT_EQ(events.back().code, EVENT_LOGOUT);

    events.clear();
    route(failure(MSG_USER_BIND, 2, "already bound"));
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0], (Event{EVENT_SHOW_TIPS_WIDGET, "already bound", ""}));
    EXPECT_EQ(events[1].code, EVENT_HIDE_LOADING_WIDGET);
    EXPECT_EQ(events[2].code, EVENT_BIND_FAIL);
    EXPECT_EQ(events.back().code, EVENT_LOGOUT);
}

TEST_F(FactoryFixture, FormationMessagesUpdateTheFormationTable) {
    Amf3Object* list = message(MSG_FORMATION_LIST);
    // The list sets the table to 3 and 5; the later upgrade message carries a single id in
    // "params", and 9 is added behind them.
    list->setVectorValue("formations", std::vector<int>{3, 5});
    route(list);
    EXPECT_EQ(FormationManager::getInstance()->getAvailableFormationIds(), (std::vector<int32_t>{3, 5}));
    Amf3Object* added = message(MSG_FORMATION_UPGRADE_SUCCESS);
    added->setValue("params", 9);
    route(added);
    EXPECT_EQ(FormationManager::getInstance()->getAvailableFormationIds(), (std::vector<int32_t>{3, 5, 9}));
}

TEST_F(FactoryFixture, TheTokenRefreshFactoryOnlyLogs) {
    // Registered by hand because InitPacketFactories() leaves this command without a factory. Its
    // error handling must replace the default one, which would post the tips and loading events
    // and so break the empty check below.
    manager->registerFactory(MSG_REFRESHTOKEN_TO_SERVER, new RefreshTokenToServerFactory);
    engine::LogCapture cap;
    route(message(MSG_REFRESHTOKEN_TO_SERVER));
    route(failure(MSG_REFRESHTOKEN_TO_SERVER, 1, "denied"));
    EXPECT_TRUE(cap.contains("客户端token刷新成功recv amf3"));
    EXPECT_TRUE(cap.contains("客户端token刷新失败=gain material error:denied"));
    EXPECT_TRUE(events.empty());
}

}  // namespace

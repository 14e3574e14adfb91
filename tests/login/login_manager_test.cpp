/*
 * Drives the login manager and its platform observer directly and judges them mostly by the events
 * that come out. Handlers registered once for the suite append the watched events to dispatched(),
 * and codes() reduces that list to its order. Some events are sent during the call and others wait
 * for the next frame, so a test looks before or after nextFrame() depending on which it expects.
 * The player, the connections and the failure counters are shared by the whole process; SetUp
 * resets them before each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ExtraParams.h"
#include "data/LocaleStringManager.h"
#include "data/Player.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "login/LoginManager.h"
#include "login/LoginPlatformObserver.h"
#include "net/Amf3Object.h"
#include "net/TcpClientManager.h"
#include "scene/SceneManager.h"

namespace {

// Every event the login manager dispatches, with its bag, in order.
struct Dispatched {
    EventType code;
    ExtraParams params;
};
// The list is a function-local static, so it is there whenever a handler first needs it and
// outlives each test, as the handlers do.
std::vector<Dispatched>& dispatched() {
    static std::vector<Dispatched> events;
    return events;
}

// Only these events are recorded. An empty dispatched() therefore means that none of them was
// sent, not that nothing at all happened.
const EventType kWatched[] = {
    EVENT_PLATFORM_LOGIN_SUCCESS,
    EVENT_PLATFORM_LOGIN_FAIL,
    EVENT_PLATFORM_SET_LOGINBTN_TOUCHABLE_FALSE,
    EVENT_SHOW_MESSAGEBOX_WIDGET,
    EVENT_SHOW_PRIORITY_MESSAGEBOX_WIDGET,
    EVENT_HIDE_PRIORITY_MESSAGEBOX_WIDGET,
    EVENT_SHOW_LOADING_WIDGET,
    EVENT_HIDE_LOADING_WIDGET,
    EVENT_SHOW_TIPS_WIDGET,
    EVENT_LOGIN_FAIL,
    EVENT_LOGOUT,
};

std::vector<EventType> codes() {
    std::vector<EventType> out;
    for (const auto& d : dispatched()) out.push_back(d.code);
    return out;
}

// Runs one turn of the main loop with a step of a sixtieth of a second, which delivers the events
// posted for the next frame.
void nextFrame() {
    engine::Director::getInstance()->mainLoop(1.0f / 60);
}

class LoginManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto* files = engine::FileUtils::getInstance();
        files->setDefaultResourceRootPath(std::string(CITADEL_SOURCE_DIR) + "/examples/demo/");
        files->addSearchPath(std::string(CITADEL_SOURCE_DIR) + "/examples/demo/");
        // The strings must be loaded before the tests run, because the expected messages are
        // looked up by key in the same table.
        LocaleStringManager::getInstance()->load("data/String.xml");
        // Registered once for the suite and not in SetUp, so that each event is recorded by a
        // single handler. The code is captured by value because the handler outlives the loop
        // variable.
        for (EventType code : kWatched)
            SceneManager::getInstance()->registerEvent(code, [code](ExtraParams params) {
                dispatched().push_back({code, std::move(params)});
            });
        LoginManager::getInstance();
    }

    void SetUp() override {
        Player::purge();
        TcpClientManager::getInstance()->resetFlags();
        LoginManager::mLoginFailedTimes = 0;
        LoginManager::mReLoginFailedTimes = 0;
        // Delivers what an earlier test left waiting. The list is cleared only after that; the
        // other way round, those late events would count as the next test's own.
        nextFrame();
        dispatched().clear();
    }

    LoginManager* manager() { return LoginManager::getInstance(); }
};

// Each row gives a platform result, the login status it arrives in and the events expected one
// frame later, in order. Result -2 shows why the status matters: it is silent when nobody is
// logged in but shows a message box in the game. 4242 stands for a result without a case of its
// own and sends nothing.
TEST_F(LoginManagerTest, PlatformFailuresPostTheirPromptAndText) {
    struct Case {
        int result;
        int status;
        std::vector<EventType> events;  // after the next frame
        // A key of the string table, not the text itself. It is empty in the rows without
        // EVENT_PLATFORM_LOGIN_FAIL, where it is not read.
        std::string error;
    } cases[] = {
        {1000,
         LOGIN_STATUS_NOT,
         {EVENT_SHOW_MESSAGEBOX_WIDGET, EVENT_PLATFORM_LOGIN_FAIL},
         "pimora_token_expired"},
        {1002, LOGIN_STATUS_NOT, {EVENT_PLATFORM_LOGIN_FAIL}, "pimora_login_fail"},
        {2002, LOGIN_STATUS_NOT, {EVENT_PLATFORM_LOGIN_FAIL}, "tovan_user_cancel"},
        {2006, LOGIN_STATUS_NOT, {EVENT_SHOW_MESSAGEBOX_WIDGET}, ""},
        {2008, LOGIN_STATUS_NOT, {EVENT_SHOW_MESSAGEBOX_WIDGET}, ""},
        {-2, LOGIN_STATUS_NOT, {}, ""},
        {-2, LOGIN_STATUS_GAME_SERVER, {EVENT_SHOW_MESSAGEBOX_WIDGET}, ""},
        {4242, LOGIN_STATUS_NOT, {}, ""},
    };
    for (const auto& c : cases) {
        Player::getInstance()->setLoginStatus(c.status);
        // Setting up the row must not count, so the list is emptied right before the call under
        // test.
        dispatched().clear();
        manager()->onLoginPlatformFail(LOGIN_TYPE_PIMORA, c.result);
        EXPECT_TRUE(dispatched().empty()) << c.result << ": prompts wait for the next frame";
        nextFrame();
        EXPECT_EQ(codes(), c.events) << "result " << c.result;
        for (const auto& d : dispatched()) {
            if (d.code == EVENT_PLATFORM_LOGIN_FAIL) {
                EXPECT_EQ(d.params.getStringValue("error"),
                          LocaleStringManager::getInstance()->getLocaleString(c.error.c_str(), ""));
                // If a key were not in the table, both sides of the comparison above would be
                // empty and agree; this check rules that out.
                EXPECT_FALSE(d.params.getStringValue("error").empty());
            }
            if (d.code == EVENT_SHOW_MESSAGEBOX_WIDGET) {
                EXPECT_EQ(d.params.getIntValue("style"), 17);
                EXPECT_EQ(d.params.getIntValue("callbackEvent"), EVENT_REAUTHORIZE);
            }
        }
    }
}

// Six failures in a row lock the button three times, for 10, 10 and then 300, and after the long
// lock both counters are back at 0.
TEST_F(LoginManagerTest, CountedFailuresLockTheLoginButton) {
    std::vector<int> times;
    for (int attempt = 1; attempt <= 6; ++attempt) {
        dispatched().clear();
        // The failure goes in through the observer, not through the manager's onLoginPlatformFail.
        LoginPlatformObserver().onLoginFail(LOGIN_TYPE_PIMORA, 1002);
        // The lock event is sent during the call, so it is read before nextFrame(). What arrives
        // in the frame itself is thrown away by the clear at the top of the next round.
        for (const auto& d : dispatched())
            if (d.code == EVENT_PLATFORM_SET_LOGINBTN_TOUCHABLE_FALSE)
                times.push_back(d.params.getIntValue("time"));
        nextFrame();
    }
    EXPECT_EQ(times, (std::vector<int>{10, 10, 300}));
    EXPECT_EQ(LoginManager::mLoginFailedTimes, 0);
    EXPECT_EQ(LoginManager::mReLoginFailedTimes, 0);
}

// Two separate questions are asked of a result: whether it counts towards the button lock, and
// whether it is passed on to the manager. Both depend on the login type as well as on the number:
// -1 reaches the manager for LOGIN_TYPE_TOVAN but not for LOGIN_TYPE_PIMORA.
TEST_F(LoginManagerTest, OnlyTheListedResultsCountOrReachTheManager) {
    EXPECT_TRUE(LoginPlatformObserver::isCountedFailure(LOGIN_TYPE_TOVAN, 2004));
    EXPECT_FALSE(LoginPlatformObserver::isCountedFailure(LOGIN_TYPE_TOVAN, 1002));
    EXPECT_FALSE(LoginPlatformObserver::isCountedFailure(LOGIN_TYPE_PIMORA, 1003));
    EXPECT_TRUE(LoginPlatformObserver::reachesLoginManager(LOGIN_TYPE_PIMORA, -3));
    EXPECT_FALSE(LoginPlatformObserver::reachesLoginManager(LOGIN_TYPE_PIMORA, -1));
    EXPECT_TRUE(LoginPlatformObserver::reachesLoginManager(LOGIN_TYPE_TOVAN, -1));
    EXPECT_FALSE(LoginPlatformObserver::reachesLoginManager(LOGIN_TYPE_TOVAN, 2005));
    EXPECT_FALSE(LoginPlatformObserver::reachesLoginManager(LOGIN_TYPE_GUEST, 1002));
}

TEST_F(LoginManagerTest, GuestLoginInformationCarriesAidAndEmptyDeviceFacts) {
    for (int type : {LOGIN_TYPE_GUEST, LOGIN_TYPE_PIMORA}) {
        Player::getInstance()->setLoginType(static_cast<LoginType>(type));
        Player::getInstance()->setPassportId("passport");
        Amf3Object* message = Amf3Object::create();
        manager()->initLoginInfo(message);
        // Only a guest's message has the field at all; for the other type the key must be absent,
        // not merely empty.
        EXPECT_EQ(message->hasValue("aid"), type == LOGIN_TYPE_GUEST);
        // The defaults "?" and -1 are values the fields are not expected to hold, so a field that
        // was never set shows up instead of passing for an empty or zero one.
        EXPECT_EQ(message->getStringValue("openid", "?"), "passport");
        EXPECT_EQ(message->getIntValue("pType", -1), type);
        EXPECT_EQ(message->getStringValue("vClientVersion", "?"), "");
        // The key is spelled iScreenHight. Any other spelling here would find nothing and give the
        // default -1.
        EXPECT_EQ(message->getIntValue("iScreenHight", -1), 0);
        EXPECT_EQ(message->getFloatValue("Density", -1), 0.0);
    }
}

TEST_F(LoginManagerTest, ReconnectRestoresOnlyAnEstablishedSession) {
    auto* connections = TcpClientManager::getInstance();
    for (int status : {LOGIN_STATUS_NOT, LOGIN_STATUS_LOGIN_PLATFORM}) {
        Player::getInstance()->setLoginStatus(status);
        // Set to false first, so that the true checked after the call can only come from
        // reconnect.
        manager()->setDisconnectWhenEnterBackground(false);
        dispatched().clear();
        manager()->reconnect(false);
        EXPECT_TRUE(manager()->getDisconnectWhenEnterBackground());
        // Without an established session the call still sets the flag, but neither hides a prompt
        // nor shows the loading panel.
        EXPECT_TRUE(dispatched().empty()) << "status " << status;
    }
    for (int status : {LOGIN_STATUS_WORLD_SERVER, LOGIN_STATUS_GAME_SERVER}) {
        Player::getInstance()->setLoginStatus(status);
        Player::getInstance()->setFirstLogin(true);
        dispatched().clear();
        engine::LogCapture log;
        manager()->reconnect(false);
        // The 0 is the false passed to reconnect, printed as a number, followed by the status the
        // player had at the call.
        EXPECT_TRUE(log.contains("reconnect 0 with status " + std::to_string(status)));
        EXPECT_FALSE(Player::getInstance()->getFirstLogin());
        EXPECT_EQ(codes(),
                  (std::vector<EventType>{EVENT_HIDE_PRIORITY_MESSAGEBOX_WIDGET, EVENT_SHOW_LOADING_WIDGET}));
        // Stops the connections again, so that what this reconnect began does not run on into the
        // next status.
        connections->stopTo(CLIENT_WORLD_SERVER);
    }
}

// A handler of the reconnect's own events logs out and a new account takes its place: the
// reconnect goes on with the player there is now. (The old player is kept alive here so that
// reading it shows as the wrong account instead of as a read of freed memory.)
TEST_F(LoginManagerTest, ReconnectAsksForThePlayerAgainAfterItsEvents) {
    // The handler below refers to the local variable old and must not run once this test is over.
    // That is what owner is for: it is handed over at registration and released before the test
    // ends.
    auto owner = std::make_shared<int>(0);
    Player* old = nullptr;
    SceneManager::getInstance()->registerEvent(
        EVENT_SHOW_LOADING_WIDGET,
        [&old](ExtraParams) {
            old = Player::getInstance();
            // Retained before the purge, which gives up the singleton's hold on the player. The
            // next getInstance() then makes a new one, which gets the fresh account.
            old->retain();
            Player::purge();
            Player::getInstance()->setLoginType(LOGIN_TYPE_GUEST);
            Player::getInstance()->setPassportId("fresh-account");
        },
        owner);
    Player::getInstance()->setLoginStatus(LOGIN_STATUS_GAME_SERVER);
    Player::getInstance()->setPassportId(std::string(40, 'o'));
    manager()->reconnect(false);
    owner.reset();
    EXPECT_EQ(Player::getInstance()->getPassportId(), "fresh-account");
    // Balances the retain in the handler; old is still null if the handler never ran.
    if (old) old->release();
    TcpClientManager::getInstance()->stopTo(CLIENT_WORLD_SERVER);
}

TEST_F(LoginManagerTest, DisconnectPromptsDependOnTheLoginStatus) {
    struct Case {
        int status;
        bool worldPrompt;
        bool gamePrompt;
    } cases[] = {
        {LOGIN_STATUS_NOT, false, false},
        {LOGIN_STATUS_LOGIN_PLATFORM, true, true},
        {LOGIN_STATUS_WORLD_SERVER, true, false},
        {LOGIN_STATUS_GAME_SERVER, true, true},
    };
    for (const auto& c : cases) {
        Player::getInstance()->setLoginStatus(c.status);
        ExtraParams params;
        dispatched().clear();
        manager()->onWorldServerDisconnect(params);
        // The list is checked without a frame in between, as these prompts are sent during the
        // call itself.
        EXPECT_EQ(!dispatched().empty(), c.worldPrompt) << c.status;
        // Emptied between the two calls so that a world-server prompt cannot pass for a
        // game-server one. With LOGIN_STATUS_WORLD_SERVER only the first call may prompt.
        dispatched().clear();
        manager()->onGameServerDisconnect(params);
        EXPECT_EQ(!dispatched().empty(), c.gamePrompt) << c.status;
        for (const auto& d : dispatched()) {
            EXPECT_EQ(d.code, EVENT_SHOW_PRIORITY_MESSAGEBOX_WIDGET);
            EXPECT_EQ(d.params.getIntValue("callbackEvent"), EVENT_RECONNECT_SERVER);
        }
    }
}

TEST_F(LoginManagerTest, FailedGameLoginShowsOneReconnectPrompt) {
    Player::getInstance()->setLoginStatus(LOGIN_STATUS_WORLD_SERVER);
    ExtraParams params;
    manager()->onLoginGameServerFail(params);
    // The prompts are counted, not just looked for, because a second one for the same failure
    // would be a mistake too.
    int prompts = 0;
    std::string tip;
    for (const auto& d : dispatched()) {
        if (d.code == EVENT_SHOW_PRIORITY_MESSAGEBOX_WIDGET) ++prompts;
        if (d.code == EVENT_SHOW_TIPS_WIDGET) tip = d.params.getStringValue("content");
    }
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(tip, LocaleStringManager::getInstance()->getLocaleString("game_server_login_fail", ""));
    // The comparison above would also hold if the key had no text and no tip was sent, so the tip
    // must not be empty.
    EXPECT_FALSE(tip.empty());
}

// The reconnect prompt's OK logs in again wherever an identity is there, the platform's one included
// (a first world-server login that failed), and shows the loading panel only over a login under way.
TEST_F(LoginManagerTest, ReconnectPromptOkLogsInAgainFromThePlatformIdentityOn) {
    const struct {
        int status;
        std::vector<EventType> events;
    } cases[] = {
        {LOGIN_STATUS_NOT, {}},
        {LOGIN_STATUS_LOGIN_PLATFORM, {EVENT_HIDE_PRIORITY_MESSAGEBOX_WIDGET, EVENT_SHOW_LOADING_WIDGET}},
        {LOGIN_STATUS_WORLD_SERVER, {EVENT_HIDE_PRIORITY_MESSAGEBOX_WIDGET, EVENT_SHOW_LOADING_WIDGET}},
        {LOGIN_STATUS_GAME_SERVER, {EVENT_HIDE_PRIORITY_MESSAGEBOX_WIDGET, EVENT_SHOW_LOADING_WIDGET}},
    };
    // Each round starts a login again, except the one with LOGIN_STATUS_NOT, so the connections
    // are stopped at its end before the next status is set.
    auto* connections = TcpClientManager::getInstance();
    for (const auto& c : cases) {
        Player::getInstance()->setLoginStatus(c.status);
        dispatched().clear();
        ExtraParams ok;
        ok.setValue("button", MESSAGE_BOX_BUTTON_OK);
        manager()->onRelogin(ok);
        EXPECT_EQ(codes(), c.events) << "status " << c.status;
        EXPECT_TRUE(g_needFlush);
        connections->stopTo(CLIENT_WORLD_SERVER);
    }
}

TEST_F(LoginManagerTest, SyncRequestsNeedAPlayerAndACastle) {
    auto* connections = TcpClientManager::getInstance();
    manager()->flushSyncInfo();
    // SetUp purged the player, so the one asked for here is new and still has id 0.
    EXPECT_EQ(connections->getPendingCount(10004), 0) << "player id 0 sends nothing";

    Player::getInstance()->setId(7);
    Player::getInstance()->setCasId(3);
    manager()->flushSyncInfo();
    // With both ids set, a single flush leaves one pending request for each of these commands.
    for (int cmd : {10004, 30005, 30001, 30070, 30008})
        EXPECT_EQ(connections->getPendingCount(cmd), 1) << cmd;
    connections->resetFlags();
}

TEST_F(LoginManagerTest, PlatformSuccessStoresTheAccountAndAnnouncesItNextFrame) {
    // The values are matched to the account's fields by position, so the order counts: "open" in
    // second place becomes the passport id, and "refresh" in fifth place the refresh token.
    publisher::Account account{LOGIN_TYPE_TOVAN, "open", "tok", "pay", "refresh", "pf", "pfkey"};
    LoginPlatformObserver().onLoginSuccess(account);
    Player* player = Player::getInstance();
    EXPECT_EQ(player->getPassportId(), "open");
    EXPECT_EQ(player->getRefreshToken(), "refresh");
    EXPECT_EQ(player->getLoginType(), LOGIN_TYPE_TOVAN);
    EXPECT_EQ(player->getLoginStatus(), LOGIN_STATUS_LOGIN_PLATFORM);
    // The account and the status are stored during the call, the event follows one frame later, so
    // a handler of the event finds the player already filled in.
    EXPECT_TRUE(dispatched().empty());
    nextFrame();
    EXPECT_EQ(codes(), (std::vector<EventType>{EVENT_PLATFORM_LOGIN_SUCCESS}));
}

TEST_F(LoginManagerTest, ReAuthorizeOkReturnsToTheLoginSceneLoggedOut) {
    Player::getInstance()->setLoginStatus(LOGIN_STATUS_GAME_SERVER);
    ExtraParams cancel;
    // 16 is a button other than OK; pressing it must leave the session as it was.
    cancel.setValue("button", 16);
    manager()->onReAuthorize(cancel);
    EXPECT_EQ(Player::getInstance()->getLoginStatus(), LOGIN_STATUS_GAME_SERVER);

    ExtraParams ok;
    ok.setValue("button", 1);
    manager()->onReAuthorize(ok);
    EXPECT_EQ(Player::getInstance()->getLoginStatus(), LOGIN_STATUS_NOT);
    // Both events are sent during the call, the loading panel being hidden before the logout is
    // announced. The list also covers the cancelled attempt, which therefore sent nothing.
    EXPECT_EQ(codes(), (std::vector<EventType>{EVENT_HIDE_LOADING_WIDGET, EVENT_LOGOUT}));
}

}  // namespace

/*
 * Runs the login as a chain of events: the account in the player record leads to the world server,
 * its success to the game server, and that server's success takes down the loading panel. Handlers
 * registered once by getInstance move the chain on, and the login status in the player record
 * tells them how far it has got, which decides whether a lost connection raises the reconnect
 * prompt. Refusals and timeouts end in the same failure events. Logging out sets the status back,
 * purges the player and closes the connections.
 */
#include "login/LoginManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/EventChannel.h"
#include "core/MessageCommands.h"
#include "data/LocaleStringManager.h"
#include "data/Player.h"
#include "data/SystemManager.h"
#include "device/DeviceInfoManager.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/io/UserDefault.h"
#include "net/Amf3Object.h"
#include "net/TcpClientManager.h"
#include "net/TcpHelper.h"
#include "publisher/Platform.h"
#include "scene/MessageBoxWidget.h"
#include "scene/SceneManager.h"
#include "scene/TipsWidget.h"

// Raised by disconnect and by OK on the reconnect prompt; lowered by Cancel there and by the next
// game-server login, which acts on it.
bool g_needFlush = false;
int32_t LoginManager::mLoginFailedTimes = 0;
int32_t LoginManager::mReLoginFailedTimes = 0;

namespace {

std::string localized(const char* key) {
    return LocaleStringManager::getInstance()->getLocaleString(key, "");
}

void dispatch(EventType code) {
    EventChannel::getInstance()->dispatchEvent(code);
}
void dispatch(EventType code, const ExtraParams& params) {
    EventChannel::getInstance()->dispatchEvent(code, params);
}

// Runs fn at the next frame on the main thread.
void post(std::function<void()> fn) {
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(std::move(fn));
}

// The command set as the type is what sendLogin reads back to count its pending requests.
Amf3Object* request(int cmd) {
    Amf3Object* message = Amf3Object::create();
    message->setType(cmd);
    return message;
}

void sendGame(int cmd) {
    TcpHelper::sendToGameServer(request(cmd));
}

void sendUserId() {
    Amf3Object* message = request(MSG_PLAYER_CHANGE);
    // Sent as a double: an integer in AMF3 has only 29 bits, while a double keeps whole numbers
    // exact up to 2^53.
    message->setValue("userId", static_cast<double>(Player::getInstance()->getId()));
    TcpHelper::sendToGameServer(message);
}

void sendCasId() {
    Amf3Object* message = request(MSG_BUILDING_LIST);
    message->setValue("casId", static_cast<int>(Player::getInstance()->getCasId()));
    TcpHelper::sendToGameServer(message);
}

// In seconds; stands in for a setting that is empty or unusable.
constexpr double kDefaultLoginTimeout = 15;

// "loginTimeout" of config/System.xml, read at each request so a reloaded configuration counts.
double loginTimeoutSeconds() {
    const std::string text = SystemManager::getInstance()->getConfig("loginTimeout");
    if (text.empty()) return kDefaultLoginTimeout;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // The whole text has to be a finite number above zero. "20" gives 20, while "20s" stops at the
    // s, "0" is not positive and "inf" is not finite, so these three fall back to 15.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0) {
        engine::log("LoginManager: loginTimeout \"%s\" is not a positive number of seconds, %g used",
                    text.c_str(), kDefaultLoginTimeout);
        return kDefaultLoginTimeout;
    }
    return seconds;
}

// One key for each server, so stopping the world login's timer leaves a game login's timer
// running.
const char* timeoutKey(TcpClientType server) {
    return server == CLIENT_WORLD_SERVER ? "LoginManager::worldLoginTimeout"
                                         : "LoginManager::gameLoginTimeout";
}

}  // namespace

// The first call also registers the handlers, so server events have no effect here until something
// has asked for the manager. registerEvents runs inside the initialization of the static and must
// not call getInstance, which would enter that initialization again.
LoginManager* LoginManager::getInstance() {
    static LoginManager* instance = [] {
        auto* manager = new LoginManager();
        manager->registerEvents();
        return manager;
    }();
    return instance;
}

LoginManager::LoginManager() = default;

// Binds each step of the login to the event that starts it. The lambdas hold a plain pointer to
// the manager, which getInstance creates once and keeps.
void LoginManager::registerEvents() {
    using Handler = void (LoginManager::*)(ExtraParams&);
    const struct {
        EventType code;
        Handler handler;
    } table[] = {
        {EVENT_WORLD_SERVER_NETWORK_CONNECTED, &LoginManager::loginWorldServer},
        {EVENT_WORLD_SERVER_LOGIN_SUCCESS, &LoginManager::onLoginWorldServerSuccess},
        {EVENT_GAME_SERVER_NETWORK_CONNECTED, &LoginManager::loginGameServer},
        {EVENT_GAME_SERVER_LOGIN_SUCCESS, &LoginManager::onLoginGameServerSuccess},
        {EVENT_WORLD_SERVER_LOGIN_FAILED, &LoginManager::onLoginWorldServerFail},
        {EVENT_GAME_SERVER_LOGIN_FAILED, &LoginManager::onLoginGameServerFail},
        {EVENT_WORLD_SERVER_NETWORK_DISCONNECTED, &LoginManager::onWorldServerDisconnect},
        {EVENT_GAME_SERVER_NETWORK_DISCONNECTED, &LoginManager::onGameServerDisconnect},
        {EVENT_RECONNECT_SERVER, &LoginManager::onRelogin},
        {EVENT_REAUTHORIZE, &LoginManager::onReAuthorize},
    };
    for (const auto& entry : table) {
        // Copied because the lambda outlives the local table.
        Handler handler = entry.handler;
        EventChannel::getInstance()->registerEvent(
            entry.code, [this, handler](ExtraParams params) { (this->*handler)(params); });
    }
}

// Replaces the passport ID only; the login type and token stay as the player record holds them.
void LoginManager::login(const std::string& passportId) {
    Player* player = Player::getInstance();
    if (player->getPassportId() != passportId) player->setPassportId(passportId);
    connectOrLogin();
}

// The identity goes into the record first, since initLoginInfo builds the request from there,
// possibly much later, when the connection is up.
void LoginManager::login(LoginType type, const std::string& passportId, const std::string& token) {
    Player* player = Player::getInstance();
    player->setLoginType(type);
    player->setPassportId(passportId);
    player->setToken(token);
    connectOrLogin();
}

// On an open connection the login request goes out at once. Otherwise only the connection is
// started, and EVENT_WORLD_SERVER_NETWORK_CONNECTED brings loginWorldServer later.
void LoginManager::connectOrLogin() {
    if (TcpHelper::isConnected(CLIENT_WORLD_SERVER)) {
        // Empty, because loginWorldServer ignores it; it only fits the signature the event
        // handlers share.
        ExtraParams params;
        loginWorldServer(params);
    } else {
        TcpHelper::connectTo(CLIENT_WORLD_SERVER);
    }
}

// Restores a session that had got at least as far as the world server. With keepConnected true and
// both servers connected nothing happens; with one of them down, or with keepConnected false, the
// whole login runs again.
void LoginManager::reconnect(bool keepConnected) {
    _disconnectWhenEnterBackground = true;
    const int status = Player::getInstance()->getLoginStatus();
    engine::log("reconnect %d with status %d", keepConnected ? 1 : 0, status);
    // Neither status has a server session to restore, so the call ends here even when
    // keepConnected is false.
    if (status == LOGIN_STATUS_NOT || status == LOGIN_STATUS_LOGIN_PLATFORM) return;
    if (keepConnected && TcpHelper::isConnected(CLIENT_WORLD_SERVER) &&
        TcpHelper::isConnected(CLIENT_GAME_SERVER))
        return;
    loginAgain();
}

// Repeats the login with the stored type, passport ID and token. The loading panel shown here is
// taken down by onLoginGameServerSuccess, onLoginFail or startLogout.
void LoginManager::loginAgain() {
    Player::getInstance()->setFirstLogin(false);
    dispatch(EVENT_HIDE_PRIORITY_MESSAGEBOX_WIDGET);
    dispatch(EVENT_SHOW_LOADING_WIDGET);
    TcpClientManager::getInstance()->resetFlags();
    // A handler of those events may have logged out, which frees the player.
    Player* player = Player::getInstance();
    login(player->getLoginType(), player->getPassportId(), player->getToken());
}

void LoginManager::disconnect() {
    engine::log("disconnect ");
    // The state held here can be out of date after the break, so the next game-server login asks
    // for it again.
    g_needFlush = true;
    TcpHelper::disconnectFromAllServer();
}

// Sends the same identity as a login but arms no timeout, unlike sendLogin.
void LoginManager::sendWorldLogin(int cmd) {
    Amf3Object* message = request(cmd);
    initLoginInfo(message);
    TcpHelper::sendToWorldServer(message);
}

void LoginManager::loginWorldServer(ExtraParams&) {
    Amf3Object* message = request(MSG_USER_LOGIN);
    initLoginInfo(message);
    sendLogin(CLIENT_WORLD_SERVER, message);
}

void LoginManager::loginGameServer(ExtraParams&) {
    Amf3Object* message = request(MSG_USER_INFO);
    // The game server is given just the session ID from the player record, not the account data
    // the world server gets.
    message->setValue("sid", Player::getInstance()->getSessionId());
    sendLogin(CLIENT_GAME_SERVER, message);
}

// A login request that went out (not refused as a repeat, not lost with its connection) waits for its
// answer at most loginTimeout seconds: a server that takes the connection and never answers fails the
// login as a refusal does, instead of leaving the player on the loading panel.
void LoginManager::sendLogin(TcpClientType server, Amf3Object* message) {
    auto* connections = TcpClientManager::getInstance();
    const int cmd = message->getType();
    // Has to be read before sendTo. A count going from 0 to 1 means the request went out and gets
    // a timer; a count staying at 1 means it was refused as a repeat, and the timer of the earlier
    // request is left alone.
    const int before = connections->getPendingCount(cmd);
    connections->sendTo(server, message);
    if (connections->getPendingCount(cmd) <= before || !connections->isConnected(server)) return;
    const double seconds = loginTimeoutSeconds();
    // The timer is filed under this manager and the server's key, the same pair stopLoginTimeout
    // cancels by, so the two must change together. The captured seconds let the failure text name
    // the limit this request was given, even if the configuration is reloaded meanwhile.
    engine::Scheduler::getInstance()->schedule(
        [this, server, seconds](float) { onLoginTimeout(server, seconds); }, this, 0.f, 0,
        static_cast<float>(seconds), false, timeoutKey(server));
}

// Also called when no timer is waiting, for example by the failure handler that a timeout itself
// has set off.
void LoginManager::stopLoginTimeout(TcpClientType server) {
    engine::Scheduler::getInstance()->unschedule(timeoutKey(server), this);
}

// Turns silence into the failure event a refusal uses, so the tip, the hidden loading panel and
// the reconnect prompt come from the same handlers.
void LoginManager::onLoginTimeout(TcpClientType server, double seconds) {
    const bool world = server == CLIENT_WORLD_SERVER;
    const int cmd = world ? MSG_USER_LOGIN : MSG_USER_INFO;
    // Given up on: the next attempt is not refused as a repeat of it.
    TcpClientManager::getInstance()->clearPending(cmd);
    const char* name = world ? "world" : "game";
    engine::log("LoginManager: no reply to the %s server login (%d) in %g s", name, cmd, seconds);
    std::string content = localized("login_timeout");
    if (content.empty()) {
        // The longest text has 60 characters: 45 up to the number with "world", at most 12 for a
        // positive %g such as 1.79769e+308, and 3 after it.
        char text[96];
        std::snprintf(text, sizeof text, "The %s server did not answer the login in %g s.", name, seconds);
        content = text;
    }
    ExtraParams params;
    // onLoginFail shows "content" in preference to its fallback text, so the player reads about
    // the timeout.
    params.setValue("content", content);
    dispatch(world ? EVENT_WORLD_SERVER_LOGIN_FAILED : EVENT_GAME_SERVER_LOGIN_FAILED, params);
}

// The parameter is not used: the login type sent is the one in the player record, so the account
// to bind must be stored there first.
void LoginManager::bind(LoginType) {
    sendWorldLogin(MSG_USER_BIND);
}

// Sends what the record holds now, so new tokens must be stored before the call, as
// LoginPlatformObserver does.
void LoginManager::refreshClientToken() {
    Player* player = Player::getInstance();
    Amf3Object* message = request(MSG_REFRESHTOKEN_TO_SERVER);
    message->setValue("openkey", player->getToken());
    message->setValue("pay_token", player->getPayToken());
    message->setValue("refreshToken", player->getRefreshToken());
    TcpHelper::sendToWorldServer(message);
}

// Fills in the account and device data for both a login and a bind. It also writes to the local
// store, so calling it is more than building a message.
void LoginManager::initLoginInfo(Amf3Object* message) {
    Player* player = Player::getInstance();
    DeviceInfoManager* device = DeviceInfoManager::getInstance();
    // Only a guest's message carries "aid"; "openid" carries the same passport ID for every login
    // type.
    if (player->getLoginType() == LOGIN_TYPE_GUEST) message->setValue("aid", player->getPassportId());
    message->setValue("pType", static_cast<int>(player->getLoginType()));
    message->setValue("dType", static_cast<int>(player->getDeviceType()));
    message->setValue("paytoken", player->getPayToken());
    message->setValue("openid", player->getPassportId());
    message->setValue("openkey", player->getToken());
    message->setValue("pf", player->getPf());
    message->setValue("pfkey", player->getPfKey());
    message->setValue("serverId", player->getZoneId());
    message->setValue("serverName", player->getZoneName());
    message->setValue("dInfo", player->getDeviceInfo());
    message->setValue("sid", player->getSessionId());
    message->setValue("custom", player->getCustom());
    message->setValue("avatar", player->getAvatar());
    message->setValue("vClientVersion", device->getGameVersion());
    message->setValue("vSystemSoftware", device->getOsVersion());
    message->setValue("vSystemHardware", device->getDeviceName());
    message->setValue("vTelecomOper", device->getTelecomOper());
    message->setValue("vNetwork", device->getNetworkVersion());
    message->setValue("vCpuHardware", device->getCpuInfo());
    message->setValue("vGLVersion", device->getOpenGlVersion());
    message->setValue("vGLRender", device->getOpenGlRender());
    message->setValue("vDeviceId", device->getDeviceId());
    message->setValue("iRegChannel", device->getChannel());
    message->setValue("iScreenWidth", static_cast<int>(device->getScreenWidth()));
    message->setValue("iScreenHight", static_cast<int>(device->getScreenHeight()));
    message->setValue("iMemory", static_cast<int>(device->getMemoryInfo()));
    message->setValue("Density", static_cast<double>(device->getDensity()));
    message->setValue("launchfrom", player->getLaunchfrom());

    // Unlike in the message, the passport ID is stored under "aid" whatever the login type.
    auto* store = engine::UserDefault::getInstance();
    store->setStringForKey("aid", player->getPassportId());
    store->setStringForKey("token", player->getToken());
}

// Asks the game server again for the state that may have changed while the connection was down.
// Without a player ID and a casId of at least 1 nothing is sent, as the first and third requests
// carry them.
void LoginManager::flushSyncInfo() {
    Player* player = Player::getInstance();
    if (player->getId() < 1 || player->getCasId() < 1) return;
    sendUserId();
    sendGame(MSG_GOVERNMENT_INFO);
    sendCasId();
    sendGame(MSG_BUILD_WORKER_LIST);
    sendGame(MSG_GET_ARMY_INFO);
}

void LoginManager::flushPlayerInfo() {
    sendGame(MSG_USER_SHOW);
    sendGame(MSG_BUILD_WORKER_LIST);
}

// Unlike flushSyncInfo, sends both IDs without checking that they are set.
void LoginManager::flushGoverment() {
    sendUserId();
    sendCasId();
}

// Frees the player record, so a Player pointer fetched before this call must not be used after it.
// EVENT_LOGOUT goes last, when the record is purged and the disconnect has been requested.
void LoginManager::clearCache() {
    engine::Director::getInstance()->getScheduler()->unscheduleAll();
    Player::purge();
    TcpHelper::disconnectFromAllServer();
    dispatch(EVENT_LOGOUT);
}

// Starts the platform's own login; its result comes back through LoginPlatformObserver. Types that
// isSupportPlatform rejects are dropped without an event.
void LoginManager::startLogin(LoginType type) {
    if (!isSupportPlatform(type)) return;
    publisher::Platform::getInstance()->login(type);
}

// Runs the same platform login as startLogin, so the account reaches the observer the same way.
// The request to the world server is a separate step, made by bind.
void LoginManager::startBind(LoginType type) {
    startLogin(type);
}

// The loading panel goes with the login it stood for: shown again over the login scene (which a
// Cancel on the reconnect prompt may find already shown) nothing would ever take it down.
void LoginManager::startLogout() {
    // Comes first: a disconnect handled before the record is purged then finds NOT and raises no
    // reconnect prompt.
    Player::getInstance()->setLoginStatus(LOGIN_STATUS_NOT);
    publisher::Platform::getInstance()->logout();
    dispatch(EVENT_HIDE_LOADING_WIDGET);
    clearCache();
}

void LoginManager::logoutAndToLoginScene() {
    startLogout();
    // Shown after the logout, so the login scene starts from the purged player record.
    SceneManager::getInstance()->showScene("login");
}

bool LoginManager::isSupportPlatform(LoginType type) const {
    return type == LOGIN_TYPE_PIMORA || type == LOGIN_TYPE_TOVAN;
}

void LoginManager::onLoginPlatformSuccess(LoginType) {
    // Queued rather than sent at once, so the observer's remaining steps are not interrupted by
    // the event's handlers.
    post([] { dispatch(EVENT_PLATFORM_LOGIN_SUCCESS); });
}

// Maps a result code to a prompt, an error text for the login scene, both or neither, then applies
// the lockouts. 1007, for example, gives the prompt to authorize again and the expired-token text,
// while 1002 gives a text alone.
void LoginManager::onLoginPlatformFail(LoginType, int result) {
    engine::log("LoginManager::onLoginPlatformFail=====================%d", result);

    enum class Prompt { None, ReAuthorize, RefreshFailed };
    struct Entry {
        int result;
        Prompt prompt;
        const char* textKey;
    };
    // A null textKey means no EVENT_PLATFORM_LOGIN_FAIL follows. A code without a row, such as -3,
    // brings neither prompt nor text.
    static const Entry table[] = {
        {1000, Prompt::ReAuthorize, "pimora_token_expired"},
        {1006, Prompt::ReAuthorize, "pimora_token_expired"},
        {1001, Prompt::None, "pimora_user_cancel"},
        {1002, Prompt::None, "pimora_login_fail"},
        {1003, Prompt::None, "pimora_tovan_net_error"},
        {1004, Prompt::None, "pimora_not_install"},
        {1005, Prompt::None, "pimora_notsupport_api"},
        {1007, Prompt::ReAuthorize, "pimora_token_expired"},
        {1008, Prompt::None, "pimora_unregistered"},
        {1009, Prompt::None, "pimora_msg_type_error"},
        {1010, Prompt::None, "pimora_msg_content_empty"},
        {1011, Prompt::None, "pimora_msg_content_error"},
        {2000, Prompt::None, "tovan_not_install"},
        {2001, Prompt::None, "tovan_api_not_support"},
        {2002, Prompt::None, "tovan_user_cancel"},
        {2003, Prompt::None, "tovan_user_cancel"},
        {2004, Prompt::None, "tovan_login_fail"},
        {2006, Prompt::ReAuthorize, nullptr},
        {2008, Prompt::RefreshFailed, nullptr},
        {3003, Prompt::None, "pimora_tovan_neet_selectAccount"},
    };

    std::string error;
    Prompt prompt = Prompt::None;
    if (result == 2007) {
        // No prompt here: renewed tokens arrive at the observer's onRefreshTokenSuccess, which
        // passes them to the world server.
        publisher::Platform::getInstance()->refreshToken();
    } else if (result == -2) {
        // Before any login there is nothing to authorize again, so status NOT stays silent.
        if (Player::getInstance()->getLoginStatus() != LOGIN_STATUS_NOT) prompt = Prompt::ReAuthorize;
    } else {
        for (const Entry& entry : table) {
            if (entry.result != result) continue;
            prompt = entry.prompt;
            if (entry.textKey) error = localized(entry.textKey);
            break;
        }
    }
    if (prompt == Prompt::ReAuthorize) {
        post([this] { showReAuthorizePrompt(); });
    } else if (prompt == Prompt::RefreshFailed) {
        post([] {
            MessageBoxWidget::showMessage(localized("reconnect_to_server_title"),
                                          localized("refresh_token_fail"), EVENT_REAUTHORIZE,
                                          MESSAGE_BOX_STYLE_ALL);
        });
    }

    // LoginPlatformObserver has already counted this failure. The third one makes the count 3,
    // which disables the login button with time 10, and counting starts again from 0.
    if (mLoginFailedTimes > 2) {
        ExtraParams params;
        params.setValue("time", 10);
        dispatch(EVENT_PLATFORM_SET_LOGINBTN_TOUCHABLE_FALSE, params);
        mLoginFailedTimes = 0;
        mReLoginFailedTimes += 1;
    }
    // The second lockout, at the sixth counted failure, raises this count to 2. The event with
    // time 300 then follows the one with 10 in the same call.
    if (mReLoginFailedTimes > 1) {
        ExtraParams params;
        params.setValue("time", 300);
        dispatch(EVENT_PLATFORM_SET_LOGINBTN_TOUCHABLE_FALSE, params);
        mReLoginFailedTimes = 0;
    }
    if (!error.empty()) {
        // The text is captured by value because this function has returned by the time the event
        // is sent.
        post([error] {
            ExtraParams params;
            params.setValue("error", error);
            dispatch(EVENT_PLATFORM_LOGIN_FAIL, params);
        });
    }
}

// Second stage of the login. An open game connection is used at once; otherwise
// EVENT_GAME_SERVER_NETWORK_CONNECTED calls loginGameServer once the connection is up.
void LoginManager::onLoginWorldServerSuccess(ExtraParams&) {
    stopLoginTimeout(CLIENT_WORLD_SERVER);
    Player* player = Player::getInstance();
    player->setLoginStatus(LOGIN_STATUS_WORLD_SERVER);
    if (TcpHelper::isConnected(CLIENT_GAME_SERVER)) {
        ExtraParams params;
        loginGameServer(params);
    } else {
        // The address is taken from the player record now, so it must be stored there before the
        // success event is dispatched. The client needs it before connectTo.
        TcpClientManager::getInstance()->initClient(CLIENT_GAME_SERVER, player->getServerIp(),
                                                    player->getServerPort());
        TcpHelper::connectTo(CLIENT_GAME_SERVER);
    }
    engine::log("LoginManager::onLoginWorldServerSuccess");
}

// Last stage: the timer stops first, so an answered login can no longer be failed by it, and the
// status reaches GAME_SERVER.
void LoginManager::onLoginGameServerSuccess(ExtraParams&) {
    stopLoginTimeout(CLIENT_GAME_SERVER);
    dispatch(EVENT_HIDE_LOADING_WIDGET);
    dispatch(EVENT_HIDE_PRIORITY_MESSAGEBOX_WIDGET);
    if (g_needFlush) flushSyncInfo();
    // Lowered even if flushSyncInfo sent nothing for lack of IDs, so one raised flag serves one
    // login.
    g_needFlush = false;
    Player::getInstance()->setLoginStatus(LOGIN_STATUS_GAME_SERVER);
    engine::log("LoginManager::onLoginGameServerSuccess");
}

// Shared end of both failed logins. A text sent with the event wins over the one found under
// fallbackKey.
void LoginManager::onLoginFail(ExtraParams& params, const char* fallbackKey) {
    dispatch(EVENT_HIDE_LOADING_WIDGET);
    std::string text = params.getStringValue("content");
    if (text.empty()) text = localized(fallbackKey);
    TipsWidget::showTips(text);
    dispatch(EVENT_LOGIN_FAIL);
    // Called directly for its prompt, whether or not the connection is lost. It also serves the
    // game server's failure, because onGameServerDisconnect stays quiet in status WORLD_SERVER,
    // the status during a game login.
    onWorldServerDisconnect(params);
}

void LoginManager::onLoginWorldServerFail(ExtraParams& params) {
    stopLoginTimeout(CLIENT_WORLD_SERVER);
    onLoginFail(params, "world_server_login_fail");
    engine::log("LoginManager::onLoginWorldServerFail");
}

// One reconnect prompt for a failed game-server login, like the world-server case.
void LoginManager::onLoginGameServerFail(ExtraParams& params) {
    stopLoginTimeout(CLIENT_GAME_SERVER);
    onLoginFail(params, "game_server_login_fail");
    engine::log("LoginManager::onLoginGameServerFail");
}

void LoginManager::onWorldServerDisconnect(ExtraParams&) {
    engine::log("LoginManager::onWorldServerDisconnect");
    if (Player::getInstance()->getLoginStatus() != LOGIN_STATUS_NOT) showReconnectPrompt();
}

// In status WORLD_SERVER the game login is still under way, so a drop raises no prompt here. If
// the request had gone out, its timer keeps running and ends in the failure event.
void LoginManager::onGameServerDisconnect(ExtraParams&) {
    engine::log("LoginManager::onGameServerDisconnect");
    const int status = Player::getInstance()->getLoginStatus();
    if (status != LOGIN_STATUS_NOT && status != LOGIN_STATUS_WORLD_SERVER) showReconnectPrompt();
}

// OK after a failed first world-server login (status 1) logs in again from the world server: the
// platform identity is there, while reconnect has no session to restore. The loading panel comes only
// with a login that was started (loginAgain shows it), never over nothing in progress.
void LoginManager::onRelogin(ExtraParams& params) {
    if (params.getIntValue("button") == MESSAGE_BOX_BUTTON_OK) {
        // Set before the login starts, so that its success on the game server sends the refresh
        // requests.
        g_needFlush = true;
        const int status = Player::getInstance()->getLoginStatus();
        if (status == LOGIN_STATUS_LOGIN_PLATFORM) {
            engine::log("relogin with status %d", status);
            loginAgain();
        } else {
            // False forces a full login even if both connections look open. In status NOT the call
            // returns without starting anything.
            reconnect(false);
        }
    } else {
        // The player has given up this session, so the next login starts without the refresh
        // requests.
        g_needFlush = false;
        startLogout();
        SceneManager::getInstance()->showScene("login");
    }
}

// Any answer but OK leaves the login status and the connections as they are.
void LoginManager::onReAuthorize(ExtraParams& params) {
    if (params.getIntValue("button") != MESSAGE_BOX_BUTTON_OK) return;
    startLogout();
    // startLogout purged the record it had marked, so the status is set once more on the one now
    // in use.
    Player::getInstance()->setLoginStatus(LOGIN_STATUS_NOT);
    SceneManager::getInstance()->showScene("login");
}

void LoginManager::showReconnectPrompt() {
    // The player's answer starts the next attempt; nothing times out behind the prompt.
    stopLoginTimeout(CLIENT_WORLD_SERVER);
    // Left running, either timer could fail the login behind the prompt and raise a second one.
    stopLoginTimeout(CLIENT_GAME_SERVER);
    ExtraParams params;
    params.setValue("title", std::string());
    params.setValue("content", localized("reconnect_to_server_message"));
    params.setValue("style", static_cast<int32_t>(MESSAGE_BOX_STYLE_ALL));
    // Ties the prompt to onRelogin, which is registered for this event and reads the chosen button
    // from "button".
    params.setValue("callbackEvent", static_cast<int32_t>(EVENT_RECONNECT_SERVER));
    dispatch(EVENT_SHOW_PRIORITY_MESSAGEBOX_WIDGET, params);
}

// The answer arrives as EVENT_REAUTHORIZE in onReAuthorize, where OK logs out and leads to the
// login scene.
void LoginManager::showReAuthorizePrompt() {
    MessageBoxWidget::showMessage(localized("reconnect_to_server_title"), localized("re_authorize"),
                                  EVENT_REAUTHORIZE, MESSAGE_BOX_STYLE_ALL);
}

#pragma once

#include <cstdint>
#include <string>

#include "core/Constants.h"
#include "core/ExtraParams.h"
#include "engine/base/Ref.h"

class Amf3Object;

// After the next game-server login, send the state-refresh requests of flushSyncInfo.
extern bool g_needFlush;

// Takes the player from a platform account through the world server to a game-server session,
// and back after a lost connection. Main thread only.
class LoginManager : public engine::Ref {
public:
    static LoginManager* getInstance();
    ~LoginManager() override = default;

    virtual bool getDisconnectWhenEnterBackground() const { return _disconnectWhenEnterBackground; }
    virtual void setDisconnectWhenEnterBackground(bool value) { _disconnectWhenEnterBackground = value; }

    void login(const std::string& passportId);
    void login(LoginType type, const std::string& passportId, const std::string& token);
    void reconnect(bool keepConnected);
    void disconnect();

    void loginWorldServer(ExtraParams& params);
    void loginGameServer(ExtraParams& params);
    void bind(LoginType type);
    void refreshClientToken();
    void initLoginInfo(Amf3Object* message);

    void flushSyncInfo();
    void flushPlayerInfo();
    void flushGoverment();
    void clearCache();

    void startLogin(LoginType type);
    void startBind(LoginType type);
    void startLogout();
    void logoutAndToLoginScene();
    bool isSupportPlatform(LoginType type) const;
    void customerService() {}
    void setRoleInfo() {}
    void resetGuest() {}

    void onLoginPlatformSuccess(LoginType type);
    void onLoginPlatformFail(LoginType type, int result);

    void onLoginWorldServerSuccess(ExtraParams& params);
    void onLoginGameServerSuccess(ExtraParams& params);
    void onLoginWorldServerFail(ExtraParams& params);
    void onLoginGameServerFail(ExtraParams& params);
    void onWorldServerDisconnect(ExtraParams& params);
    void onGameServerDisconnect(ExtraParams& params);
    void onRelogin(ExtraParams& params);
    void onReAuthorize(ExtraParams& params);

    // Counted platform-login failures since the last lockout, and lockouts since the last long one.
    static int32_t mLoginFailedTimes;
    static int32_t mReLoginFailedTimes;

private:
    LoginManager();
    void registerEvents();
    void connectOrLogin();
    // From the world server on, with the identity the player record holds, under the loading panel.
    void loginAgain();
    void sendWorldLogin(int cmd);
    void sendLogin(TcpClientType server, Amf3Object* message);
    void stopLoginTimeout(TcpClientType server);
    void onLoginTimeout(TcpClientType server, double seconds);
    void showReconnectPrompt();
    void showReAuthorizePrompt();
    void onLoginFail(ExtraParams& params, const char* fallbackKey);

    bool _disconnectWhenEnterBackground = true;
};

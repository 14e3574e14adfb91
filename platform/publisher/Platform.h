#pragma once

#include <string>

namespace publisher {

// What an account platform hands back after a login or a token refresh. Fields the platform
// does not give are empty.
struct Account {
    int type = 0;
    std::string openId;
    std::string token;
    std::string payToken;
    std::string refreshToken;
    std::string pf;
    std::string pfKey;
};

// The system's side of the bridge: results of the platform, always delivered on the main thread.
class Observer {
public:
    virtual ~Observer() = default;
    virtual void onLoginSuccess(const Account& account) = 0;
    virtual void onLoginFail(int type, int result) = 0;
    virtual void onRefreshTokenSuccess(const Account& account) = 0;
    virtual void onWakeup(const std::string& launchFrom) = 0;
    virtual void onShareResult(bool ok) = 0;
};

// The publisher's platform services the system asks for. Answers come later through the observer.
class Platform {
public:
    virtual ~Platform() = default;

    // Log in with an account platform (1 pimora, 2 tovan).
    virtual void login(int type) = 0;
    virtual void logout() = 0;
    // Refresh the second platform's token.
    virtual void refreshToken() = 0;
    // Log in again with the login information stored on the device.
    virtual void loginAgain() = 0;

    void setObserver(Observer* observer) { _observer = observer; }
    Observer* getObserver() const { return _observer; }

    // The bridge in use; the desktop bridge until someone installs another.
    static Platform* getInstance();
    static void setInstance(Platform* platform);

protected:
    Observer* _observer = nullptr;
};

}  // namespace publisher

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

    // Sharing. Platform numbers here: 2 is the first platform (pimora), 1 the second (tovan). The
    // outcome of a share comes later through the observer (onShareResult); the sends answer nothing.
    virtual bool isAppInstalled(int platform) { return false; }
    // A picture file to the first platform.
    virtual void sharePicture(int scene, const std::string& path) {}
    // A picture's bytes to the second platform.
    virtual void sharePictureBytes(int scene, const std::string& mediaTag, const unsigned char* data,
                                   int length, const std::string& messageExt,
                                   const std::string& messageAction) {}
    // An invitation on the first platform.
    virtual void invite(int scene, const std::string& title, const std::string& description,
                        const std::string& url, const std::string& imageUrl, int imageUrlLength) {}
    // An invitation with an image's bytes on the second platform.
    virtual void inviteBytes(const std::string& title, const std::string& description,
                             const std::string& mediaTag, const unsigned char* data, int length,
                             const std::string& messageExt) {}
    virtual void openUrl(const std::string& url) {}

    void setObserver(Observer* observer) { _observer = observer; }
    Observer* getObserver() const { return _observer; }

    // The bridge in use; the desktop bridge until someone installs another.
    static Platform* getInstance();
    static void setInstance(Platform* platform);

protected:
    Observer* _observer = nullptr;
};

}  // namespace publisher

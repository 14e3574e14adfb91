#pragma once

#include <functional>
#include <vector>

#include "publisher/Platform.h"

namespace publisher {

// The desktop stand-in for the publisher's platforms. In auto mode it answers a login for
// platform 1 or 2 (and the log-in-again when the stored account is of type 1 or 2) with a
// success, and a token refresh with the stored account; in manual mode it answers nothing and
// the host delivers results from its events file. Answers are held until deliverPending(),
// which the host calls at the start of the next frame after that frame's event lines.
class DesktopPlatform : public Platform {
public:
    enum class Mode { Auto, Manual };

    // The process's desktop platform, the bridge's default.
    static DesktopPlatform* getInstance();

    void setMode(Mode mode) { _mode = mode; }
    Mode getMode() const { return _mode; }

    void login(int type) override;
    void logout() override;
    void refreshToken() override;
    void loginAgain() override;

    // Both apps are installed here; each send is logged and answered by nothing (an events file's
    // "platform share ok|fail" gives the outcome).
    bool isAppInstalled(int platform) override;
    void sharePicture(int scene, const std::string& path) override;
    void sharePictureBytes(int scene, const std::string& mediaTag, const unsigned char* data, int length,
                           const std::string& messageExt, const std::string& messageAction) override;
    void invite(int scene, const std::string& title, const std::string& description, const std::string& url,
                const std::string& imageUrl, int imageUrlLength) override;
    void inviteBytes(const std::string& title, const std::string& description, const std::string& mediaTag,
                     const unsigned char* data, int length, const std::string& messageExt) override;
    void openUrl(const std::string& url) override;

    // Results the host reads from its events file; they also become the stored account.
    void deliverLoginSuccess(const Account& account);
    void deliverLoginFail(int type, int result);
    void deliverRefreshTokenSuccess(const Account& account);
    void deliverWakeup(const std::string& launchFrom);
    void deliverShareResult(bool ok);

    // Runs the answers queued since the last call.
    void deliverPending();
    bool hasPending() const { return !_pending.empty(); }

    const Account& getStoredAccount() const { return _stored; }
    void setStoredAccount(const Account& account) { _stored = account; }

private:
    Mode _mode = Mode::Auto;
    Account _stored;
    std::vector<std::function<void()>> _pending;
};

}  // namespace publisher

/*
 * Plays the publisher's part on a desktop by logging each request and, in auto mode, queueing
 * made-up answers for logins and token refreshes. The queued closures run in deliverPending and go
 * through the same deliver methods the host can call directly. Those methods keep the stored
 * account current before they tell the observer, and without an observer the notification is
 * dropped.
 */
#include "publisher/desktop/DesktopPlatform.h"

#include <string>
#include <utility>

#include "engine/base/Log.h"

namespace publisher {

namespace {
bool isAccountPlatform(int type) {
    return type == 1 || type == 2;
}
}  // namespace

DesktopPlatform* DesktopPlatform::getInstance() {
    static DesktopPlatform platform;
    return &platform;
}

void DesktopPlatform::login(int type) {
    engine::log("publisher: login %d", type);
    // The mode is checked when the request is made, so switching to manual later does not cancel
    // answers already queued.
    if (_mode != Mode::Auto || !isAccountPlatform(type)) return;
    Account account;
    account.type = type;
    account.openId = "player-" + std::to_string(type);
    account.token = "token-" + std::to_string(type);
    // The account is captured by value because the local one is gone when the answer runs.
    _pending.push_back([this, account] { deliverLoginSuccess(account); });
}

void DesktopPlatform::logout() {
    engine::log("publisher: logout");
}

void DesktopPlatform::refreshToken() {
    engine::log("publisher: refresh token");
    if (_mode != Mode::Auto) return;
    // Reads the stored account at delivery, not now, so a login answered earlier in the same queue
    // is the one refreshed.
    _pending.push_back([this] { deliverRefreshTokenSuccess(_stored); });
}

void DesktopPlatform::loginAgain() {
    engine::log("publisher: log in again");
    // With no login stored the type is still 0, so nothing is queued.
    if (_mode != Mode::Auto || !isAccountPlatform(_stored.type)) return;
    _pending.push_back([this] { deliverLoginSuccess(_stored); });
}

bool DesktopPlatform::isAppInstalled(int platform) {
    engine::log("publisher: app %d installed", platform);
    return true;
}

void DesktopPlatform::sharePicture(int scene, const std::string& path) {
    engine::log("publisher: share picture %d %s", scene, path.c_str());
}

void DesktopPlatform::sharePictureBytes(int scene, const std::string& mediaTag, const unsigned char*,
                                        int length, const std::string& messageExt,
                                        const std::string& messageAction) {
    engine::log("publisher: share picture bytes %d %s %d %s %s", scene, mediaTag.c_str(), length,
                messageExt.c_str(), messageAction.c_str());
}

void DesktopPlatform::invite(int scene, const std::string& title, const std::string& description,
                             const std::string& url, const std::string& imageUrl, int) {
    engine::log("publisher: invite %d %s %s %s %s", scene, title.c_str(), description.c_str(), url.c_str(),
                imageUrl.c_str());
}

void DesktopPlatform::inviteBytes(const std::string& title, const std::string& description,
                                  const std::string& mediaTag, const unsigned char*, int length,
                                  const std::string& messageExt) {
    engine::log("publisher: invite bytes %s %s %s %d %s", title.c_str(), description.c_str(),
                mediaTag.c_str(), length, messageExt.c_str());
}

void DesktopPlatform::openUrl(const std::string& url) {
    engine::log("publisher: open %s", url.c_str());
}

void DesktopPlatform::deliverLoginSuccess(const Account& account) {
    // Stored first, so an observer that asks for the stored account during the callback sees the
    // new one.
    _stored = account;
    if (_observer) _observer->onLoginSuccess(account);
}

void DesktopPlatform::deliverLoginFail(int type, int result) {
    if (_observer) _observer->onLoginFail(type, result);
}

void DesktopPlatform::deliverRefreshTokenSuccess(const Account& account) {
    // Works on a copy because a queued refresh passes the stored account itself by reference.
    Account refreshed = account;
    // A known stored type wins over the delivered one: with type 2 stored, a refresh carrying type
    // 0 is reported as type 2. Only when nothing is stored does the delivered type count.
    refreshed.type = _stored.type ? _stored.type : account.type;
    _stored = refreshed;
    if (_observer) _observer->onRefreshTokenSuccess(refreshed);
}

void DesktopPlatform::deliverWakeup(const std::string& launchFrom) {
    if (_observer) _observer->onWakeup(launchFrom);
}

void DesktopPlatform::deliverShareResult(bool ok) {
    if (_observer) _observer->onShareResult(ok);
}

void DesktopPlatform::deliverPending() {
    // Answers queued while delivering wait for the next frame.
    std::vector<std::function<void()>> now;
    // Emptying the member before the loop lets an answer queue further requests without disturbing
    // the iteration.
    now.swap(_pending);
    for (auto& answer : now) answer();
}

}  // namespace publisher

#include "publisher/desktop/DesktopPlatform.h"

#include <string>
#include <utility>

#include "engine/base/Log.h"

namespace publisher {

namespace {
bool isAccountPlatform(int type) { return type == 1 || type == 2; }
}  // namespace

DesktopPlatform* DesktopPlatform::getInstance() {
    static DesktopPlatform platform;
    return &platform;
}

void DesktopPlatform::login(int type) {
    engine::log("publisher: login %d", type);
    if (_mode != Mode::Auto || !isAccountPlatform(type)) return;
    Account account;
    account.type = type;
    account.openId = "player-" + std::to_string(type);
    account.token = "token-" + std::to_string(type);
    _pending.push_back([this, account] { deliverLoginSuccess(account); });
}

void DesktopPlatform::logout() { engine::log("publisher: logout"); }

void DesktopPlatform::refreshToken() {
    engine::log("publisher: refresh token");
    if (_mode != Mode::Auto) return;
    _pending.push_back([this] { deliverRefreshTokenSuccess(_stored); });
}

void DesktopPlatform::loginAgain() {
    engine::log("publisher: log in again");
    if (_mode != Mode::Auto || !isAccountPlatform(_stored.type)) return;
    _pending.push_back([this] { deliverLoginSuccess(_stored); });
}

void DesktopPlatform::deliverLoginSuccess(const Account& account) {
    _stored = account;
    if (_observer) _observer->onLoginSuccess(account);
}

void DesktopPlatform::deliverLoginFail(int type, int result) {
    if (_observer) _observer->onLoginFail(type, result);
}

void DesktopPlatform::deliverRefreshTokenSuccess(const Account& account) {
    Account refreshed = account;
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
    now.swap(_pending);
    for (auto& answer : now) answer();
}

}  // namespace publisher

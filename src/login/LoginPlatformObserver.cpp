/*
 * Receives the platform's login, token and share results and turns them into changes of the player
 * record and calls on LoginManager or ShareManager. An account is stored before the manager is
 * called, because the manager reads the identity and tokens from the record. Failures are counted
 * and filtered by type and result before they are passed on.
 */
#include "login/LoginPlatformObserver.h"

#include "data/Player.h"
#include "device/ShareManager.h"
#include "engine/base/Log.h"
#include "login/LoginManager.h"
#include "net/TcpHelper.h"

namespace {

// Leaves out the account's type: onLoginSuccess sets it itself, and a token refresh keeps the
// current one.
void storeAccount(const publisher::Account& account) {
    Player* player = Player::getInstance();
    player->setPassportId(account.openId);
    player->setToken(account.token);
    player->setPayToken(account.payToken);
    player->setRefreshToken(account.refreshToken);
    player->setPf(account.pf);
    player->setPfKey(account.pfKey);
}

bool inRange(int value, int low, int high) {
    return value >= low && value <= high;
}

}  // namespace

void LoginPlatformObserver::install() {
    // Static, so the pointer handed to the platform stays valid after install returns.
    static LoginPlatformObserver observer;
    publisher::Platform::getInstance()->setObserver(&observer);
}

void LoginPlatformObserver::onLoginSuccess(const publisher::Account& account) {
    Player* player = Player::getInstance();
    storeAccount(account);
    player->setLoginType(static_cast<LoginType>(account.type));
    // Raises NOT only, so an account arriving during a session does not set its status back.
    if (player->getLoginStatus() == LOGIN_STATUS_NOT) player->setLoginStatus(LOGIN_STATUS_LOGIN_PLATFORM);
    LoginManager* manager = LoginManager::getInstance();
    manager->onLoginPlatformSuccess(static_cast<LoginType>(account.type));
    if (TcpHelper::isConnected(CLIENT_WORLD_SERVER)) manager->refreshClientToken();
    // Returns at once in status LOGIN_PLATFORM; in a later one it logs in again unless both
    // servers are connected.
    manager->reconnect(true);
}

bool LoginPlatformObserver::isCountedFailure(int type, int result) {
    return (type == LOGIN_TYPE_PIMORA && (result == 1001 || result == 1002)) ||
           (type == LOGIN_TYPE_TOVAN && result == 2004);
}

// Other results end here, such as 2005 for LOGIN_TYPE_TOVAN or -1 for LOGIN_TYPE_PIMORA.
bool LoginPlatformObserver::reachesLoginManager(int type, int result) {
    if (type == LOGIN_TYPE_PIMORA)
        return inRange(result, 1000, 1011) || result == -3 || result == -2 || result == 3003;
    if (type == LOGIN_TYPE_TOVAN)
        return inRange(result, 2000, 2004) || inRange(result, 2006, 2008) || result == 3003 ||
               inRange(result, -3, -1);
    return false;
}

void LoginPlatformObserver::onLoginFail(int type, int result) {
    // Counted before the call below, which compares the count with its limit.
    if (isCountedFailure(type, result)) LoginManager::mLoginFailedTimes += 1;
    if (reachesLoginManager(type, result))
        LoginManager::getInstance()->onLoginPlatformFail(static_cast<LoginType>(type), result);
}

void LoginPlatformObserver::onRefreshTokenSuccess(const publisher::Account& account) {
    storeAccount(account);
    LoginManager::getInstance()->refreshClientToken();
}

void LoginPlatformObserver::onWakeup(const std::string& launchFrom) {
    Player::getInstance()->setLaunchfrom(launchFrom);
}

void LoginPlatformObserver::onShareResult(bool ok) {
    if (ok)
        ShareManager::shareSuccess();
    else
        ShareManager::shareFailed();
}

/*
 * Gives scripts the player's account data and control of the login flow. Player's table is getters
 * and setters on the native object, so what a script sets there is what native code reads from the
 * same object. Some fields go one way in this table: level, VIP level, race and party can only be
 * set, while the zone type and the launch source can only be read. LoginManager's table holds
 * actions instead, with login in two forms: one string, or a login type and two strings.
 */
#include <string>

#include "data/Player.h"
#include "login/LoginManager.h"
#include "script/bindings/Bindings.h"

using namespace engine::lua;

// The platform field's setter is "stPf" for scripts (its getter is "getPf").
const LuaClass kPlayerClass =
    luaClass<Player>("Player", "BaseModel<long>",
                     doc("The signed-in player's account: login status and type, server, token and ids."),
                     {
                         {"getLoginStatus", &Player::getLoginStatus},
                         {"setLoginType", &Player::setLoginType},
                         {"getLoginType", &Player::getLoginType},
                         {"setDeviceType", &Player::setDeviceType},
                         {"getDeviceType", &Player::getDeviceType},
                         {"getZoneType", &Player::getZoneType},
                         {"setServerPort", &Player::setServerPort},
                         {"getServerPort", &Player::getServerPort},
                         {"getToken", &Player::getToken},
                         {"setToken", &Player::setToken},
                         {"setLoginStatus", &Player::setLoginStatus},
                         {"getPassportId", &Player::getPassportId},
                         {"setPassportId", &Player::setPassportId},
                         {"getPf", &Player::getPf},
                         {"stPf", native("setPf"), &Player::setPf},
                         {"getPfKey", &Player::getPfKey},
                         {"setPfKey", &Player::setPfKey},
                         {"getZoneId", &Player::getZoneId},
                         {"setZoneId", &Player::setZoneId},
                         {"getZoneName", &Player::getZoneName},
                         {"setZoneName", &Player::setZoneName},
                         {"getDeviceInfo", &Player::getDeviceInfo},
                         {"setDeviceInfo", &Player::setDeviceInfo},
                         {"getRoleId", &Player::getRoleId},
                         {"setRoleId", &Player::setRoleId},
                         {"getRoleName", &Player::getRoleName},
                         {"setRoleName", &Player::setRoleName},
                         {"setRoleRace", &Player::setRoleRace},
                         {"setRoleParty", &Player::setRoleParty},
                         {"getCustom", &Player::getCustom},
                         {"setCustom", &Player::setCustom},
                         {"setId", &Player::setId},
                         {"setCasId", &Player::setCasId},
                         {"setCountryId", &Player::setCountryId},
                         {"setLevel", &Player::setLevel},
                         {"setVipLevel", &Player::setVipLevel},
                         {"getFirstLogin", &Player::getFirstLogin},
                         {"setFirstLogin", &Player::setFirstLogin},
                         {"getLaunchfrom", &Player::getLaunchfrom},
                         {"getInstance", classFn(&Player::getInstance)},
                     });

namespace {

// A prompt's answer comes back from the script as the bag the message box dispatched.
void onReAuthorize(LoginManager* m, ExtraParams* answer) {
    // The script side hands objects over as pointers while the manager takes a reference, so this
    // wrapper only bridges the two. answer has to point at a bag, because it is dereferenced right
    // away; a script must pass the one it received and not nil.
    m->onReAuthorize(*answer);
}

}  // namespace

// "new" hands out the one manager: a second one would register every handler, and send every login
// request, twice.
const LuaClass kLoginManagerClass = luaClass<LoginManager>(
    "LoginManager", "engine.Ref", doc("The login flow: platform login, binding, logout and reconnecting."),
    {
        {"new", native("LoginManager"), classFn(&LoginManager::getInstance)},
        {"getInstance", classFn(&LoginManager::getInstance)},
        {"login", pick<void(const std::string&)>(&LoginManager::login),
         pick<void(LoginType, const std::string&, const std::string&)>(&LoginManager::login)},
        {"reconnect", &LoginManager::reconnect},
        {"disconnect", &LoginManager::disconnect},
        {"bind", &LoginManager::bind},
        {"startLogin", &LoginManager::startLogin},
        {"startBind", &LoginManager::startBind},
        {"startLogout", &LoginManager::startLogout},
        {"isSupportPlatform", &LoginManager::isSupportPlatform},
        {"onReAuthorize", onReAuthorize},
        {"flushSyncInfo", &LoginManager::flushSyncInfo},
        {"flushPlayerInfo", &LoginManager::flushPlayerInfo},
        {"flushGoverment", &LoginManager::flushGoverment},
        {"customerService", &LoginManager::customerService},
        {"setRoleInfo", &LoginManager::setRoleInfo},
        {"resetGuest", &LoginManager::resetGuest},
    });

// The two classes register far apart: LoginManager in the first group, Player in the last. That
// makes no difference to scripts, since all four groups are in place before the first file runs,
// but it matters for inheritance: a base class has to come in an earlier group than the class
// derived from it, or ahead of it in the same one.
const BindingList kLoginBindings = {
    {BindingGroup::FrameworkManual, kLoginManagerClass},
    {BindingGroup::Game, kPlayerClass},
};

/*
 * Keeps the account, session, server and role details of the current login in one shared record. A
 * single field list is expanded twice, once into accessor pairs and once into private members, so
 * a field is added or changed in that list alone. getInstance creates the record on demand and
 * purge drops it, so the next call starts again from the new-record values.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/Constants.h"
#include "data/BaseModel.h"

// Fields of the player record in accessor order: (type, accessor suffix, member, new-record value).
#define CITADEL_PLAYER_FIELDS(X)                               \
    X(LoginStatus, LoginStatus, loginStatus, LOGIN_STATUS_NOT) \
    X(LoginType, LoginType, loginType, LOGIN_TYPE_GUEST)       \
    X(DeviceType, DeviceType, deviceType, DEVICE_ANDROID)      \
    X(ZoneType, ZoneType, zoneType, ZONE_TEST)                 \
    X(std::string, PassportId, passportId, "")                 \
    X(std::string, Token, token, "")                           \
    X(std::string, PayToken, payToken, "")                     \
    X(std::string, RefreshToken, refreshToken, "")             \
    X(std::string, Pf, pf, "")                                 \
    X(std::string, PfKey, pfKey, "")                           \
    X(std::string, ZoneId, zoneId, "")                         \
    X(std::string, ZoneName, zoneName, "")                     \
    X(std::string, ServerIp, serverIp, "")                     \
    X(int32_t, ServerPort, serverPort, 8000)                   \
    X(std::string, SessionId, sessionId, "")                   \
    X(std::string, Custom, custom, "")                         \
    X(std::string, Avatar, avatar, "")                         \
    X(std::string, DeviceInfo, deviceInfo, "")                 \
    X(std::string, Channel, channel, "")                       \
    X(std::string, Launchfrom, launchfrom, "")                 \
    X(bool, IsGuest, isGuest, false)                           \
    X(int32_t, PimoraLoginStatus, pimoraLoginStatus, 0)        \
    X(std::string, RoleName, roleName, "")                     \
    X(std::string, RoleId, roleId, "")                         \
    X(std::string, RoleRace, roleRace, "")                     \
    X(std::string, RoleParty, roleParty, "")                   \
    X(int32_t, CasId, casId, 0)                                \
    X(int32_t, Level, level, 1)                                \
    X(int32_t, CountryId, countryId, 0)                        \
    X(int32_t, OldLevel, oldLevel, 0)                          \
    X(int32_t, VipLevel, vipLevel, 0)                          \
    X(int32_t, Cash, cash, 0)                                  \
    X(bool, FirstLogin, firstLogin, false)                     \
    X(bool, FirstSetLevel, firstSetLevel, false)

// The record of the logged-in account and its role, in memory only. The id is the player id,
// the name the account name the world server returns.
class Player : public BaseModel<int32_t> {
public:
    // The pointer is only good until purge gives up the record's reference, so fetch it again
    // rather than keeping it across a purge.
    static Player* getInstance();
    // Drops the current record; the next getInstance() makes a new one.
    static void purge();

// Turns one list entry into a getter and a setter: X(int32_t, Level, level, 1) gives getLevel and
// setLevel over m_level. The getter returns a copy, and the setter takes its argument by value and
// moves it in. A setter touches its own member only, so setLevel leaves m_oldLevel as it was.
#define CITADEL_PLAYER_ACCESSORS(Type, Suffix, member, initial) \
    virtual Type get##Suffix() const {                          \
        return m_##member;                                      \
    }                                                           \
    virtual void set##Suffix(Type value) {                      \
        m_##member = std::move(value);                          \
    }
    CITADEL_PLAYER_FIELDS(CITADEL_PLAYER_ACCESSORS)
#undef CITADEL_PLAYER_ACCESSORS

private:
// The fourth column becomes the member's default initializer, so a new record has level 1 and
// server port 8000 before any setter runs.
#define CITADEL_PLAYER_MEMBER(Type, Suffix, member, initial) Type m_##member = initial;
    CITADEL_PLAYER_FIELDS(CITADEL_PLAYER_MEMBER)
#undef CITADEL_PLAYER_MEMBER

    static Player* s_instance;
};

#pragma once

#include <cstdint>
#include <vector>

#include "core/ConstantList.h"
#include "core/EventType.h"
#include "core/MessageCommands.h"

// The numbers native code and the game scripts share. Scripts see every name below as a
// global number, registered in two groups: "framework" and "game".

#define CITADEL_WIDGET_STATUSES(X) \
    X(WIDGET_STATUS_SHOW, 0)       \
    X(WIDGET_STATUS_HIDE, 1)

#define CITADEL_TCP_CLIENT_TYPES(X) \
    X(CLIENT_WORLD_SERVER, 0)       \
    X(CLIENT_GAME_SERVER, 1)

// LOGIN_TYPE_SARNO_GUEST shares its value with the publisher's own guest login.
#define CITADEL_LOGIN_TYPES(X)      \
    X(LOGIN_TYPE_PIMORA, 1)         \
    X(LOGIN_TYPE_TOVAN, 2)          \
    X(LOGIN_TYPE_ORBEL, 3)          \
    X(LOGIN_TYPE_KESTROVA_GUEST, 4) \
    X(LOGIN_TYPE_MIVAT, 5)          \
    X(LOGIN_TYPE_SARNO, 6)          \
    X(LOGIN_TYPE_LINE, 7)           \
    X(LOGIN_TYPE_SARNO_GUEST, 4)    \
    X(LOGIN_TYPE_GUEST, 10)

#define CITADEL_ZONE_TYPES(X) \
    X(ZONE_TEST, 0)           \
    X(ZONE_PIMORA, 1)         \
    X(ZONE_TOVAN, 2)          \
    X(ZONE_ORBEL, 3)

#define CITADEL_LOGIN_STATUSES(X)     \
    X(LOGIN_STATUS_NOT, 0)            \
    X(LOGIN_STATUS_LOGIN_PLATFORM, 1) \
    X(LOGIN_STATUS_WORLD_SERVER, 2)   \
    X(LOGIN_STATUS_GAME_SERVER, 3)

#define CITADEL_DEVICE_TYPES(X) \
    X(DEVICE_ANDROID, 1)        \
    X(DEVICE_IOS, 2)            \
    X(DEVICE_WIN32, 3)

#define CITADEL_FRAMEWORK_CONSTANTS(X) \
    CITADEL_WIDGET_STATUSES(X)         \
    CITADEL_TCP_CLIENT_TYPES(X)        \
    CITADEL_LOGIN_TYPES(X)             \
    CITADEL_ZONE_TYPES(X)              \
    CITADEL_LOGIN_STATUSES(X)          \
    CITADEL_DEVICE_TYPES(X)

// MESSAGE_BOX_STYLE_ALL is OK | CANCEL: a style is a set of buttons.
#define CITADEL_GAME_CONSTANTS(X)    \
    X(_TOWER_SHOP_ID_, 1101003)      \
    X(MESSAGE_BOX_BUTTON_OK, 1)      \
    X(MESSAGE_BOX_BUTTON_CANCEL, 16) \
    X(MESSAGE_BOX_STYLE_NONE, 0)     \
    X(MESSAGE_BOX_STYLE_OK, 1)       \
    X(MESSAGE_BOX_STYLE_CANCEL, 16)  \
    X(MESSAGE_BOX_STYLE_ALL, 17)

enum TcpClientType : int32_t { CITADEL_TCP_CLIENT_TYPES(CITADEL_ENUM_MEMBER) };

using WidgetStatus = int32_t;
using LoginType = int32_t;
using ZoneType = int32_t;
using LoginStatus = int32_t;
using DeviceType = int32_t;

CITADEL_WIDGET_STATUSES(CITADEL_INT_CONSTANT)
CITADEL_LOGIN_TYPES(CITADEL_INT_CONSTANT)
CITADEL_ZONE_TYPES(CITADEL_INT_CONSTANT)
CITADEL_LOGIN_STATUSES(CITADEL_INT_CONSTANT)
CITADEL_DEVICE_TYPES(CITADEL_INT_CONSTANT)
CITADEL_GAME_CONSTANTS(CITADEL_INT_CONSTANT)

struct ConstantEntry {
    const char* name;
    int32_t value;
};

struct ConstantGroup {
    const char* name;  // "framework" or "game"
    std::vector<ConstantEntry> entries;
};

// Every script constant, by registration group, in the order the scripts expect them: the
// framework group, then the game group (game constants, event codes, command numbers).
const std::vector<ConstantGroup>& allScriptConstants();
// The group of that name, or null.
const ConstantGroup* findScriptConstantGroup(const char* name);

// The same constants by kind (login types, event codes, ...), each list of this header under a
// title, for the script API reference.
struct ConstantKind {
    const char* title;
    const char* group;  // the registration group
    std::vector<ConstantEntry> entries;
};
const std::vector<ConstantKind>& scriptConstantKinds();

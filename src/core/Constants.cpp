/*
 * Expands the shared constant lists into two static tables, one by registration group and one by
 * kind, so that names and numbers come from a single source. Each table is built on the first call
 * of its function and handed out by reference from then on; findScriptConstantGroup searches the
 * first one.
 */
#include "core/Constants.h"

#include <cstring>

// The second argument is ignored: the number comes from the declared constant itself, so
// X(ZONE_TOVAN, 2) becomes {"ZONE_TOVAN", ZONE_TOVAN}. The trailing comma lets several lists stand
// side by side in one initialiser.
#define CITADEL_CONSTANT_ENTRY(name, value) ConstantEntry{#name, name},

const std::vector<ConstantGroup>& allScriptConstants() {
    static const std::vector<ConstantGroup> groups = {
        {"framework", {CITADEL_FRAMEWORK_CONSTANTS(CITADEL_CONSTANT_ENTRY)}},
        {"game",
         {CITADEL_GAME_CONSTANTS(CITADEL_CONSTANT_ENTRY) CITADEL_EVENT_TYPES(CITADEL_CONSTANT_ENTRY)
              CITADEL_MESSAGE_COMMANDS(CITADEL_CONSTANT_ENTRY)}},
    };
    return groups;
}

// A list newly added to a registration group needs its own row here too, since nothing ties the
// two tables together.
const std::vector<ConstantKind>& scriptConstantKinds() {
    static const std::vector<ConstantKind> kinds = {
        {"Widget statuses", "framework", {CITADEL_WIDGET_STATUSES(CITADEL_CONSTANT_ENTRY)}},
        {"Connections (TcpClientType)", "framework", {CITADEL_TCP_CLIENT_TYPES(CITADEL_CONSTANT_ENTRY)}},
        {"Login types", "framework", {CITADEL_LOGIN_TYPES(CITADEL_CONSTANT_ENTRY)}},
        {"Zones", "framework", {CITADEL_ZONE_TYPES(CITADEL_CONSTANT_ENTRY)}},
        {"Login statuses", "framework", {CITADEL_LOGIN_STATUSES(CITADEL_CONSTANT_ENTRY)}},
        {"Devices", "framework", {CITADEL_DEVICE_TYPES(CITADEL_CONSTANT_ENTRY)}},
        {"Game constants, message-box styles and buttons",
         "game",
         {CITADEL_GAME_CONSTANTS(CITADEL_CONSTANT_ENTRY)}},
        {"Event codes (EventType)", "game", {CITADEL_EVENT_TYPES(CITADEL_CONSTANT_ENTRY)}},
        {"Message command numbers", "game", {CITADEL_MESSAGE_COMMANDS(CITADEL_CONSTANT_ENTRY)}},
    };
    return kinds;
}

const ConstantGroup* findScriptConstantGroup(const char* name) {
    if (name == nullptr) return nullptr;
    for (const auto& group : allScriptConstants()) {
        if (std::strcmp(group.name, name) == 0) return &group;
    }
    return nullptr;
}

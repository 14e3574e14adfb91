#include "core/Constants.h"

#include <cstring>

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

const ConstantGroup* findScriptConstantGroup(const char* name) {
    if (name == nullptr) return nullptr;
    for (const auto& group : allScriptConstants()) {
        if (std::strcmp(group.name, name) == 0) return &group;
    }
    return nullptr;
}

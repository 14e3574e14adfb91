/*
 * Sorts the per-subsystem binding lists into the four registration groups. Each entry point scans
 * the same kLists table and keeps the bindings tagged with its own group, so the tag decides when
 * a binding registers, and its place in kLists and then in its own list decides the order within
 * the group. The two manual groups put their constants in before their classes.
 */
#include "script/bindings/Bindings.h"

namespace {

// The files' lists in the order their classes register within a group.
const BindingList* const kLists[] = {
    &kCoreBindings,    &kAppBindings,   &kNetBindings,    &kSceneBindings, &kMessageBindings,
    &kLoginBindings,   &kDataBindings,  &kUpdateBindings, &kUiBindings,    &kDeviceBindings,
};

// The group names the bindings ("lua_framework_…", "lua_game_…").
void registerGroup(lua_State* L, BindingGroup group, const char* prefix) {
    std::vector<const LuaClass*> classes;
    std::vector<const LuaGlobalFunction*> functions;
    for (const BindingList* list : kLists) {
        for (const Binding& b : *list) {
            if (b.group != group) continue;
            if (b.cls) classes.push_back(b.cls);
            if (b.function) functions.push_back(b.function);
        }
    }
    // Classes go in before functions, whichever way the lists mix them.
    engine::lua::registerClasses(L, prefix, classes);
    engine::lua::registerFunctions(L, prefix, functions);
}

}  // namespace

int register_all_framework_manual(lua_State* L) {
    registerConstantGroup(L, "framework");
    registerGroup(L, BindingGroup::FrameworkManual, "lua_framework_");
    return 1;
}

int register_all_game_manual(lua_State* L) {
    registerConstantGroup(L, "game");
    registerGroup(L, BindingGroup::GameManual, "lua_game_");
    return 1;
}

int register_all_framework(lua_State* L) {
    registerGroup(L, BindingGroup::Framework, "lua_framework_");
    return 1;
}

int register_all_game(lua_State* L) {
    registerGroup(L, BindingGroup::Game, "lua_game_");
    return 1;
}

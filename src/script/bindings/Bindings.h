#pragma once

#include <functional>
#include <vector>

#include "engine/lua/LuaBinding.h"

// The four registration groups, registered once in this order before the first script runs. Each
// opens the global table: every class, constant and function is a script global.
int register_all_framework_manual(lua_State* L);
int register_all_game_manual(lua_State* L);
int register_all_framework(lua_State* L);
int register_all_game(lua_State* L);
// The four in their order, as the script engine's start-up registers them; afterGroup, when given, is
// told each group's name once it is registered. What is in the globals table afterwards is the host's
// globals (engine/lua/LuaStrict.h): the API reference, the editor annotations and --strict all read
// them from here.
void registerScriptGroups(lua_State* L, const std::function<void(const char* group)>& afterGroup = {});

// Script constants of one group of core/Constants.h ("framework" or "game") as global numbers.
void registerConstantGroup(lua_State* L, const char* group);

using engine::lua::LuaClass;
using engine::lua::LuaGlobalFunction;

enum class BindingGroup { FrameworkManual, GameManual, Framework, Game };

// One bound class or global function and the group it registers in.
struct Binding {
    Binding(BindingGroup g, const LuaClass& c) : group(g), cls(&c) {}
    Binding(BindingGroup g, const LuaGlobalFunction& f) : group(g), function(&f) {}
    BindingGroup group;
    const LuaClass* cls = nullptr;
    const LuaGlobalFunction* function = nullptr;
};
using BindingList = std::vector<Binding>;

// Each file of this folder binds one subsystem and lists what it binds, in registration order (a base
// class before the classes derived from it). A new class: define its table in its subsystem's file and
// add it to that file's list; Registration.cpp joins the lists into the groups.
extern const BindingList kAppBindings;
extern const BindingList kCoreBindings;
extern const BindingList kDataBindings;
extern const BindingList kDeviceBindings;
extern const BindingList kLoginBindings;
extern const BindingList kMessageBindings;
extern const BindingList kNetBindings;
extern const BindingList kSceneBindings;
extern const BindingList kUiBindings;
extern const BindingList kUpdateBindings;

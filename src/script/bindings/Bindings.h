#pragma once

#include <vector>

#include "engine/lua/LuaBinding.h"

// The four registration groups, registered once in this order before the first script runs. Each
// opens the global table: every class, constant and function is a script global.
int register_all_framework_manual(lua_State* L);
int register_all_game_manual(lua_State* L);
int register_all_framework(lua_State* L);
int register_all_game(lua_State* L);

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

#pragma once

#include "engine/lua/LuaBinding.h"

// The four registration groups, registered once in this order before the first script runs. Each
// opens the global table: every class, constant and function is a script global.
int register_all_framework_manual(lua_State* L);
int register_all_game_manual(lua_State* L);
int register_all_framework(lua_State* L);
int register_all_game(lua_State* L);

// Script constants of one group of core/Constants.h ("framework" or "game") as global numbers.
void registerConstantGroup(lua_State* L, const char* group);

// One table per bound class (defined in the subsystem's file of this folder) and the global functions.
// A new class: declare its table here, define it in its subsystem's file, list it in Registration.cpp.
using engine::lua::LuaClass;
using engine::lua::LuaGlobalFunction;

extern const LuaClass kExtraParamsClass;          // core.cpp
extern const LuaClass kSystemManagerClass;        // app.cpp
extern const LuaClass kLocaleStringManagerClass;  // data.cpp
extern const LuaClass kFormationManagerClass;
extern const LuaClass kFormationClass;
extern const LuaClass kCalendarClass;
extern const LuaClass kStringHelperClass;
extern const LuaClass kSqliteDBClass;
extern const LuaClass kXmlNodeClass;
extern const LuaClass kXmlDocumentClass;
extern const LuaClass kXmlReaderClass;
extern const LuaGlobalFunction kGetHashValueFunction;
extern const LuaClass kPlayerClass;  // login.cpp
extern const LuaClass kUpgradeManagerClass;  // update.cpp
extern const LuaClass kHttpHelperClass;

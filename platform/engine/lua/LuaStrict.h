#pragma once

#include <string>
#include <vector>

#include "engine/lua/Lua.h"

// The script side of --strict (engine/base/Strict.h).
namespace engine::lua {

// "FILE:LINE" of the innermost script frame running in L (C frames skipped; FILE is the chunk's file
// name as the engine loaded it), or "" when no script is running.
std::string scriptPlace(lua_State* L);

// The globals the host defines: every name in the globals table now, sorted. Taken at the end of
// start-up (every binding registered, no game script run yet), this is the one list of host globals.
std::vector<std::string> hostGlobals(lua_State* L);

// From now on a script's read of a global that was never assigned logs
// "strict: FILE:LINE: undefined global NAME", once per name and place, and still gives nil. Declared
// are the host's globals (hostGlobals, now) and every name a script assigns to the globals table
// later, nil included (`x = nil`). Reads made by native code with no script running are not reported.
void watchGlobals(lua_State* L);

}  // namespace engine::lua

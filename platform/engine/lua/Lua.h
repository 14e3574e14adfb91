#pragma once

// The one place that includes the script runtime: LuaJIT's headers (never Lua 5.1's; the build puts
// LuaJIT's include folder first) and tolua++, which is linked against LuaJIT.
#include "lua.hpp"
#include "tolua++.h"

#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/lua/LuaStack.h"

namespace testsupport {

// Runs code in a script state; the fixture sets stack and L once the state exists.
struct LuaRunner {
    int run(const std::string& code) { return stack->executeString(code.c_str()); }
    // tostring() of a global, as the script sees it.
    std::string global(const char* name) {
        lua_getglobal(L, "tostring");
        lua_getglobal(L, name);
        lua_call(L, 1, 1);
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        return s;
    }
    // Runs `body` as a function: its result as text, or "error: <message>".
    std::string eval(const std::string& body) {
        const std::string code = "local ok, r = pcall(function() " + body +
                                 " end) out = ok and tostring(r) or ('error: ' .. tostring(r))";
        EXPECT_EQ(run(code), 0) << body;
        return global("out");
    }

    // After a full collection, the tags the script's weak-keyed table `held` (value -> tag) still holds,
    // sorted and joined by ','.
    std::string stillHeld() {
        return eval(
            "collectgarbage() collectgarbage() local tags = {}"
            " for _, tag in pairs(held) do tags[#tags + 1] = tag end"
            " table.sort(tags) return table.concat(tags, ',')");
    }

    engine::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

}  // namespace testsupport

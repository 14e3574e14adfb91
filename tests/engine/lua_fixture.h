#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base_fixture.h"
#include "engine/lua/LuaEngine.h"

namespace enginetest {

// A fresh script engine and director for every test, with the search paths reset.
class LuaTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::FileUtils::getInstance()->reset();
        engine::LuaEngine::destroyInstance();
        stack = engine::LuaEngine::getInstance()->getLuaStack();
        L = stack->getLuaState();
    }
    void TearDown() override {
        engine::LuaEngine::destroyInstance();
        engine::FileUtils::getInstance()->reset();
        EngineTest::TearDown();
    }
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

    engine::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

}  // namespace enginetest

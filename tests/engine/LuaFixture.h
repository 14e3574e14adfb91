#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../support/LuaRunner.h"
#include "BaseFixture.h"
#include "engine/lua/LuaEngine.h"

namespace enginetest {

// A fresh script engine on a fresh engine for every test.
class LuaTest : public EngineTest, protected testsupport::LuaRunner {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        stack = engine::LuaEngine::getInstance()->getLuaStack();
        L = stack->getLuaState();
    }
};

}  // namespace enginetest

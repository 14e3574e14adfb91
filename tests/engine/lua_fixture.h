#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../support/LuaRunner.h"
#include "base_fixture.h"
#include "engine/lua/LuaEngine.h"

namespace enginetest {

// A fresh script engine and director for every test, with the search paths reset.
class LuaTest : public EngineTest, protected testsupport::LuaRunner {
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
};

}  // namespace enginetest

#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../support/LuaRunner.h"
#include "../support/ProcessState.h"
#include "../support/TempDir.h"
#include "data/FormationManager.h"
#include "data/LocaleStringManager.h"
#include "data/Player.h"
#include "data/SystemManager.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/lua/LuaEngine.h"
#include "scene/SceneManager.h"
#include "script/ScriptHelper.h"

namespace scripttest {

using testsupport::TempDir;

// A packaged assets folder and a writable folder of its own, a fresh script engine and fresh tables
// for every test.
class ScriptTest : public ::testing::Test, protected testsupport::LuaRunner {
protected:
    void SetUp() override {
        testsupport::freshProcessState();
        auto* fu = engine::FileUtils::getInstance();
        fu->setDefaultResourceRootPath(assets.folder());
        fu->setWritablePath(data.folder());
    }
    void TearDown() override { testsupport::freshProcessState(); }
    // Starts the script layer with an empty first script.
    void start() {
        assets.write("script/start.lua", "");
        ASSERT_EQ(ScriptHelper::startScriptEngine("start.lua"), 0);
        stack = engine::LuaEngine::getInstance()->getLuaStack();
        L = stack->getLuaState();
    }

    TempDir assets, data;
};

}  // namespace scripttest

#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/SystemManager.h"
#include "data/FormationManager.h"
#include "data/LocaleStringManager.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/lua/LuaEngine.h"
#include "login/Player.h"
#include "scene/SceneManager.h"
#include "script/ScriptHelper.h"

namespace scripttest {

struct TempDir {
    std::string path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "citadel-script-XXXXXX").string();
        path = std::string(mkdtemp(tmpl.data())) + "/";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    void write(const std::string& rel, const std::string& content) const {
        const std::filesystem::path p = path + rel;
        std::filesystem::create_directories(p.parent_path());
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
};

// A packaged assets folder and a writable folder of its own, a fresh script engine and fresh tables
// for every test.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance()->reset();
        auto* fu = engine::FileUtils::getInstance();
        fu->reset();
        fu->setDefaultResourceRootPath(assets.path);
        fu->setWritablePath(data.path);
        fresh();
    }
    void TearDown() override {
        fresh();
        engine::FileUtils::getInstance()->reset();
        engine::Director::getInstance()->reset();
    }
    void fresh() {
        // Panels a script registered hold handlers into the state that goes away here.
        SceneManager::getInstance()->destroy();
        engine::LuaEngine::destroyInstance();
        ScriptHelper::reset();
        SystemManager::destroyInstance();
        LocaleStringManager::destroyInstance();
        FormationManager::destroyInstance();
        Player::purge();
    }
    // Starts the script layer with an empty first script.
    void start() {
        assets.write("script/start.lua", "");
        ASSERT_EQ(ScriptHelper::startScriptEngine("start.lua"), 0);
        stack = engine::LuaEngine::getInstance()->getLuaStack();
        L = stack->getLuaState();
    }
    int run(const std::string& code) { return stack->executeString(code.c_str()); }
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

    TempDir assets, data;
    engine::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

}  // namespace scripttest

/*
 * Brings the script layer up once, then runs script files on it. On first use startScriptEngine
 * makes the engine active, registers the four groups, starts the watch on the globals in strict
 * mode and sets s_started; later calls go straight to running the file. reset clears that flag
 * alone, so the next start repeats the whole setup.
 */
#include "engine/base/Log.h"
#include "engine/base/Strict.h"
#include "engine/io/FileUtils.h"
#include "engine/lua/LuaEngine.h"
#include "engine/lua/LuaStrict.h"
#include "script/ScriptHelper.h"
#include "script/bindings/Bindings.h"
#include "update/UpgradeManager.h"

// Starting the script layer registers every binding, so it lives with the bindings; the rest of
// ScriptHelper, which the subsystems call, needs none of them.

namespace {

bool s_started = false;

}  // namespace

void initScriptEngine(engine::LuaEngine* engine) {
    engine::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    engine::FileUtils* fu = engine::FileUtils::getInstance();
    fu->addSearchPath(getDownloadPath() + "/script");
    fu->addSearchPath("script");
}

void registerScriptGroups(lua_State* L, const std::function<void(const char* group)>& afterGroup) {
    const struct {
        const char* name;
        int (*fn)(lua_State*);
    } groups[] = {
        {"register_all_framework_manual", register_all_framework_manual},
        {"register_all_game_manual", register_all_game_manual},
        {"register_all_framework", register_all_framework},
        {"register_all_game", register_all_game},
    };
    for (const auto& g : groups) {
        g.fn(L);
        // An empty std::function throws when called, hence the test.
        if (afterGroup) afterGroup(g.name);
    }
}

int ScriptHelper::startScriptEngine(const char* file) {
    engine::LuaEngine* engine = engine::LuaEngine::getInstance();
    if (!s_started) {
        initScriptEngine(engine);
        lua_State* L = engine->getLuaState();
        registerScriptGroups(L);
        // The watch starts after the groups, when their globals are already in the table.
        if (engine::strict::enabled()) engine::lua::watchGlobals(L);
        s_started = true;
    }
    // A null file runs as an empty name, since a null pointer must not reach %s.
    const char* name = file ? file : "";
    engine::log("executeScriptFile %s", name);
    return engine->executeScriptFile(name);
}

bool ScriptHelper::isStarted() {
    return s_started;
}

void ScriptHelper::reset() {
    s_started = false;
}

#include "engine/lua/LuaEngine.h"

namespace engine {

namespace {
LuaEngine* s_instance = nullptr;
}

LuaEngine* LuaEngine::getInstance() {
    if (s_instance == nullptr) {
        s_instance = new LuaEngine();
        ScriptEngineManager::getInstance()->setScriptEngine(s_instance);
    }
    return s_instance;
}

void LuaEngine::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

LuaEngine::LuaEngine() : _stack(std::make_unique<LuaStack>()) {}

LuaEngine::~LuaEngine() {
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    if (manager->getScriptEngine() == this) manager->removeScriptEngine();
}

void LuaEngine::removeScriptObjectByObject(Ref* obj) { _stack->removeObject(obj); }

}  // namespace engine

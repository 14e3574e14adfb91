/*
 * Keeps the one script engine and passes word of each dying native object first to its LuaStack,
 * which clears the script object, then to the listeners.
 */
#include "engine/lua/LuaEngine.h"

#include <vector>

namespace engine {

namespace {
LuaEngine* s_instance = nullptr;

// Kept apart from the engine, so listeners stay registered when destroyInstance drops one engine
// and getInstance makes the next.
std::vector<std::function<void(Ref*)>>& removedListeners() {
    static std::vector<std::function<void(Ref*)>> listeners;
    return listeners;
}
}  // namespace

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

void LuaEngine::removeScriptObjectByObject(Ref* obj) {
    _stack->removeObject(obj);
    for (const auto& listener : removedListeners()) listener(obj);
}

void LuaEngine::addObjectRemovedListener(std::function<void(Ref*)> listener) {
    removedListeners().push_back(std::move(listener));
}

}  // namespace engine

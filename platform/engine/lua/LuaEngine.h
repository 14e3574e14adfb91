#pragma once

#include <functional>
#include <memory>

#include "engine/base/ScriptSupport.h"
#include "engine/lua/LuaStack.h"

namespace engine {

// The process's script engine: made on first request (installing itself as the active script engine,
// so native objects that die invalidate their script objects) and kept until the process ends.
class LuaEngine : public ScriptEngineProtocol {
public:
    static LuaEngine* getInstance();
    // Closes the state and forgets the engine (tests); the next getInstance makes a fresh one.
    static void destroyInstance();
    ~LuaEngine() override;

    LuaStack* getLuaStack() const { return _stack.get(); }
    lua_State* getLuaState() const { return _stack->getLuaState(); }

    int executeScriptFile(const char* filename) { return _stack->executeScriptFile(filename); }
    int executeString(const char* code) { return _stack->executeString(code); }
    int executeGlobalFunction(const char* name) { return _stack->executeGlobalFunction(name, 0); }

    void removeScriptObjectByObject(Ref* obj) override;

    // Told about every native object with a script object when it goes away (by address only: the
    // object is being destroyed). For bindings that keep plain pointers handed over by scripts.
    static void addObjectRemovedListener(std::function<void(Ref*)> listener);

private:
    LuaEngine();
    std::unique_ptr<LuaStack> _stack;
};

}  // namespace engine

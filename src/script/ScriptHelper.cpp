/*
 * Calls Lua from C++, either a global function by name or a handler by its integer reference.
 * Global calls push the function and its arguments on the engine's Lua stack themselves and
 * restore the stack level on the way out. Handler calls wrap the reference in a temporary Handler
 * and leave the rest to it.
 */
#include "script/ScriptHelper.h"

#include "core/ExtraParams.h"
#include "engine/base/Log.h"
#include "engine/lua/Handler.h"
#include "engine/lua/LuaEngine.h"
#include "engine/ui/Widget.h"

namespace {

engine::LuaStack* stack() {
    return engine::LuaEngine::getInstance()->getLuaStack();
}

// Whatever a call leaves on the stack is dropped; the stack goes back to where the caller had it, so
// a call made from inside a binding never disturbs that binding's arguments.
class StackLevel {
public:
    // With three binding arguments on the stack the saved level is 3; whatever the call leaves
    // above them, the destructor cuts back to 3, on early returns too.
    explicit StackLevel(engine::LuaStack* s) : _stack(s), _top(s->getTop()) {}
    ~StackLevel() { lua_settop(_stack->getLuaState(), _top); }
    StackLevel(const StackLevel&) = delete;
    StackLevel& operator=(const StackLevel&) = delete;

private:
    engine::LuaStack* _stack;
    int _top;
};

// A reference its holder keeps (and never gives back), in the engine's state.
engine::lua::Handler held(int handler) {
    return engine::lua::Handler::unowned(stack()->getLuaState(), handler);
}

}  // namespace

// A result of -1 here can mean that the lookup failed and nothing was run.
int ScriptHelper::executeGlobalFunc(const char* name, ExtraParams& params) {
    engine::LuaStack* s = stack();
    StackLevel level(s);
    if (!s->pushGlobalFunction(name ? name : "")) return -1;
    s->pushObject(&params, "ExtraParams");
    // The count must match the values pushed after the function. The result is taken before level
    // restores the stack.
    return s->executeFunction(1);
}

int ScriptHelper::executeGlobalFunc(const char* name, engine::Ref* controller, const char* text,
                                    const char* typeName) {
    engine::LuaStack* s = stack();
    StackLevel level(s);
    if (!s->pushGlobalFunction(name ? name : "")) return -1;
    s->pushObject(controller, typeName ? typeName : "WidgetController");
    s->pushString(text);
    return s->executeFunction(2);
}

int ScriptHelper::executeFunc(int handler, ExtraParams& params) {
    return held(handler).call(&params);
}

// The value goes ahead of the bag, the same order in which panel handlers get their status.
int ScriptHelper::executeFunc(int handler, int value, ExtraParams& params) {
    return held(handler).call(value, &params);
}

int ScriptHelper::executeFunc(int handler, engine::Ref* object) {
    return held(handler).call(object);
}

int ScriptHelper::executeFunc(int handler, engine::Widget* widget, int value) {
    return held(handler).call(widget, value);
}

// typeName has no default here, unlike in executeGlobalFunc; it is passed on as given.
int ScriptHelper::executeFunc(int handler, engine::Ref* object, const char* typeName) {
    return held(handler).call(engine::lua::ObjectAs{object, typeName});
}

int ScriptHelper::executeFunc(int handler, const std::string& first, const std::string& second) {
    return held(handler).call(first, second);
}

int ScriptHelper::executeFunc(int handler, const std::string& text, int value) {
    return held(handler).call(text, value);
}

int ScriptHelper::executeFunc(int handler, const std::string& text, int32_t first, int32_t second) {
    return held(handler).call(text, first, second);
}

// Returns the change in kilobytes, so freed memory shows as a negative number: 900 before and 650
// after gives -250.
int ScriptHelper::gc() {
    engine::LuaStack* s = stack();
    const int before = s->getMemoryKB();
    s->collectGarbage();
    return s->getMemoryKB() - before;
}

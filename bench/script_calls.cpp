// Script calls of bound methods against a bare lua_CFunction placed in the same class table and doing
// the same work: the figure is what the binding toolkit (type check, method lookup, argument counts
// and conversions) costs on top of the floor of any call from a script into native code.
#include <benchmark/benchmark.h>

#include <string>

#include "core/ExtraParams.h"
#include "engine/lua/LuaEngine.h"
#include "engine/nodes/Node.h"
#include "engine/ui/ScrollView.h"
#include "script/ScriptHelper.h"

namespace {

constexpr int kCallsPerRun = 1000;

template <class T>
T* self(lua_State* L) {
    void** p = static_cast<void**>(lua_touserdata(L, 1));
    return p && *p ? static_cast<T*>(static_cast<engine::Ref*>(*p)) : nullptr;
}

int bareGetIntValue(lua_State* L) {
    auto* bag = self<ExtraParams>(L);
    const char* key = lua_tostring(L, 2);
    if (bag == nullptr || key == nullptr) return 0;
    lua_pushnumber(L, bag->getIntValue(key));
    return 1;
}

int bareGetTag(lua_State* L) {
    auto* node = self<engine::Node>(L);
    if (node == nullptr) return 0;
    lua_pushnumber(L, node->getTag());
    return 1;
}

// One script state with the system's classes, a bag holding "level", a scroll view and a node, and
// the two bare functions in the class tables of the bag and the scroll view.
struct Scripts {
    Scripts() {
        ScriptHelper::startScriptEngine("none.lua");
        stack = engine::LuaEngine::getInstance()->getLuaStack();
        L = stack->getLuaState();
        bag = ExtraParams::create();
        bag->retain();
        bag->setValue("level", 12);
        scrollView = engine::ScrollView::create();
        scrollView->retain();
        node = engine::Node::create();
        node->retain();
        stack->pushObject(bag, "ExtraParams");
        lua_setglobal(L, "p");
        stack->pushObject(scrollView, "engine.ScrollView");
        lua_setglobal(L, "scrollView");
        stack->pushObject(node, "engine.Node");
        lua_setglobal(L, "node");
        lua_getglobal(L, "ExtraParams");
        lua_pushstring(L, "bareGetIntValue");
        lua_pushcfunction(L, bareGetIntValue);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        lua_getglobal(L, "engine");
        lua_getfield(L, -1, "ScrollView");
        lua_pushstring(L, "bareGetTag");
        lua_pushcfunction(L, bareGetTag);
        lua_rawset(L, -3);
        lua_pop(L, 2);
    }
    // A script function making kCallsPerRun calls of `call`.
    void define(const char* name, const std::string& call) {
        const std::string code = std::string("function ") + name + "() local n = 0 for i = 1, " +
                                 std::to_string(kCallsPerRun) + " do n = n + " + call + " end return n end";
        stack->executeString(code.c_str());
    }
    void run(benchmark::State& state, const char* name) {
        lua_getglobal(L, name);
        const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
        for (auto _ : state) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
            lua_call(L, 0, 1);
            benchmark::DoNotOptimize(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        state.SetItemsProcessed(state.iterations() * kCallsPerRun);
        luaL_unref(L, LUA_REGISTRYINDEX, fn);
    }

    engine::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
    ExtraParams* bag = nullptr;
    engine::ScrollView* scrollView = nullptr;
    engine::Node* node = nullptr;
};

Scripts& scripts() {
    static Scripts* s = [] {
        auto* made = new Scripts;
        made->define("boundMethod", "p:getIntValue('level')");
        made->define("bareMethod", "p:bareGetIntValue('level')");
        made->define("inheritedMethod", "scrollView:getTag()");
        made->define("bareInherited", "scrollView:bareGetTag()");
        made->define("nodeMethod", "node:getTag()");
        return made;
    }();
    return *s;
}

void boundMethod(benchmark::State& state) {
    scripts().run(state, "boundMethod");
}
void bareMethod(benchmark::State& state) {
    scripts().run(state, "bareMethod");
}
void inheritedMethod(benchmark::State& state) {
    scripts().run(state, "inheritedMethod");
}
void bareInherited(benchmark::State& state) {
    scripts().run(state, "bareInherited");
}
void nodeMethod(benchmark::State& state) {
    scripts().run(state, "nodeMethod");
}

}  // namespace

// p:getIntValue('level') on a bag, against a bare function doing the same read on the bag's table.
BENCHMARK(boundMethod)->Name("script_call_bound_method/subject");
BENCHMARK(bareMethod)->Name("script_call_bound_method/reference");
// scrollView:getTag(), bound on engine.Node three classes up, against a bare function on the scroll
// view's own table; the same bound call on a plain node is the second reference.
BENCHMARK(inheritedMethod)->Name("script_call_inherited_method/subject");
BENCHMARK(bareInherited)->Name("script_call_inherited_method/reference");
BENCHMARK(nodeMethod)->Name("script_call_inherited_method/reference_node");

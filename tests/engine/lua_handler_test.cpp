#include <new>
#include <string>
#include <utility>

#include "LuaFixture.h"
#include "engine/lua/Handler.h"
#include "engine/nodes/Node.h"

using engine::lua::Handler;
using engine::lua::LuaFunction;
using enginetest::LuaTest;

namespace {

// A handler for the global function `name` of the stack's state, owning its reference.
Handler take(engine::LuaStack* stack, const char* name) {
    lua_State* L = stack->getLuaState();
    lua_getglobal(L, name);
    const int ref = stack->retainFunction(-1);
    lua_pop(L, 1);
    return Handler(L, LuaFunction{ref});
}

// Whether the reference still stands for a function in the stack's state.
bool held(engine::LuaStack* stack, int ref) {
    if (!stack->pushFunctionByHandler(ref)) return false;
    lua_pop(stack->getLuaState(), 1);
    return true;
}

}  // namespace

TEST_F(LuaTest, HandlerCallsWithItsArgumentsAndLeavesTheStackAlone) {
    ASSERT_EQ(run("function f(...) local out = {} for i = 1, select('#', ...) do"
                  " local v = select(i, ...) out[i] = type(v) == 'userdata' and tolua.type(v) or tostring(v) end"
                  " got = table.concat(out, ',') return select('#', ...) end"),
              0);
    const Handler h = take(stack, "f");
    ASSERT_TRUE(h);
    EXPECT_TRUE(h.owns());
    auto* node = engine::Node::create();
    lua_pushstring(L, "caller's");
    EXPECT_EQ(h.call(3, 2.5f, std::string("text"), "chars", true, node), 6);
    EXPECT_EQ(global("got"), "3,2.5,text,chars,true,engine.Node");
    EXPECT_EQ(h.call(), 0);
    EXPECT_EQ(global("got"), "");
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "caller's");
    lua_pop(L, 1);
}

TEST_F(LuaTest, HandlerGivesItsReferenceBackOnceAndMovesCarryIt) {
    ASSERT_EQ(run("function f() return 1 end function g() return 2 end"), 0);
    int ref = 0;
    {
        Handler a = take(stack, "f");
        ref = a.ref();
        Handler b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(a.ref(), 0);
        EXPECT_EQ(a.call(), 0);
        EXPECT_EQ(b.call(), 1);
        { Handler gone(std::move(a)); }  // an emptied handler gives nothing back
        EXPECT_TRUE(held(stack, ref));
    }
    EXPECT_FALSE(held(stack, ref));

    // Assigning over a handler gives the old reference back; the new one stays.
    Handler first = take(stack, "f");
    Handler second = take(stack, "g");
    const int firstRef = first.ref(), secondRef = second.ref();
    first = std::move(second);
    EXPECT_FALSE(held(stack, firstRef));
    EXPECT_TRUE(held(stack, secondRef));
    EXPECT_EQ(first.call(), 2);
    first.reset();
    EXPECT_FALSE(held(stack, secondRef));
    EXPECT_FALSE(first);

    // An unowned handler calls but leaves the reference to its keeper.
    lua_getglobal(L, "g");
    const int kept = stack->retainFunction(-1);
    lua_pop(L, 1);
    {
        const Handler u = Handler::unowned(L, kept);
        EXPECT_FALSE(u.owns());
        EXPECT_EQ(u.call(), 2);
    }
    EXPECT_TRUE(held(stack, kept));
}

TEST_F(LuaTest, HandlerOfAClosedStateNeitherCallsNorGivesBack) {
    ASSERT_EQ(run("function f() called = true return 1 end"), 0);
    Handler h = take(stack, "f");
    engine::LuaEngine::destroyInstance();
    engine::LogCapture log;
    EXPECT_FALSE(h);
    EXPECT_EQ(h.stack(), nullptr);
    EXPECT_EQ(h.call(1, 2), 0);
    h.reset();
    EXPECT_TRUE(log.lines().empty());
    stack = engine::LuaEngine::getInstance()->getLuaStack();
    L = stack->getLuaState();
    EXPECT_EQ(global("called"), "nil");
}

// A state closed and a new one made in the same place, whose first function takes the same reference
// number: the old handler must not call that function nor give its reference back.
TEST_F(LuaTest, HandlerIsNotFooledByANewStateAtTheSameAddress) {
    struct InPlace {
        alignas(engine::LuaStack) unsigned char storage[sizeof(engine::LuaStack)];
        engine::LuaStack* stack = nullptr;
        engine::LuaStack* remake() {
            if (stack) stack->~LuaStack();
            return stack = new (storage) engine::LuaStack();
        }
        ~InPlace() {
            if (stack) stack->~LuaStack();
        }
    } place;
    engine::LuaStack* first = place.remake();
    first->executeString("function f() return 1 end");
    Handler old = take(first, "f");

    engine::LuaStack* second = place.remake();
    ASSERT_EQ(second, first);
    second->executeString("function g() called = (called or 0) + 1 return 2 end");
    lua_State* S = second->getLuaState();
    lua_getglobal(S, "g");
    const int ref = second->retainFunction(-1);
    lua_pop(S, 1);
    ASSERT_EQ(ref, old.ref());  // the case this test is about

    EXPECT_FALSE(old);
    EXPECT_FALSE(old.belongsTo(S));
    EXPECT_EQ(old.call(), 0);
    old.reset();
    EXPECT_TRUE(held(second, ref));
    lua_getglobal(S, "called");
    EXPECT_TRUE(lua_isnil(S, -1));
    lua_pop(S, 1);
    EXPECT_EQ(Handler::unowned(S, ref).call(), 2);
}

TEST_F(LuaTest, HandlerTakenInACoroutineBelongsToItsState) {
    ASSERT_EQ(run("function f() return 5 end"), 0);
    lua_State* thread = lua_newthread(L);
    lua_getglobal(thread, "f");
    const int ref = engine::LuaStack::retainFunction(thread, -1);
    lua_pop(thread, 1);
    const Handler h(thread, LuaFunction{ref});
    EXPECT_TRUE(h.belongsTo(thread));
    EXPECT_TRUE(h.belongsTo(L));
    EXPECT_EQ(h.stack(), stack);
    EXPECT_EQ(h.call(), 5);
    lua_pop(L, 1);
}

#pragma once

#include <memory>
#include <type_traits>

#include "engine/lua/LuaStack.h"
#include "engine/lua/LuaValue.h"

namespace engine::lua {

// A script function held by native code: a handler reference and the state it was taken in. The state
// is known by its lifetime token, never by address, so once that state is closed the handler neither
// calls nor gives back, even when a new state has been made at the same address.
//
// Move-only: an owning Handler gives its reference back when it goes, so holding one is all a holder
// needs to let go of a function. A holder that must be copied (a std::function) shares it through a
// shared_ptr.
class Handler {
public:
    Handler() = default;
    // Owns the reference that reading a function argument took (a LuaFunction of state L).
    Handler(lua_State* L, LuaFunction fn);
    // Calls a reference without owning it: one kept elsewhere (an int handler), or one its holder keeps
    // for the state's life. Never gives it back.
    static Handler unowned(lua_State* L, int ref);

    ~Handler() { reset(); }
    Handler(Handler&& other) noexcept;
    Handler& operator=(Handler&& other) noexcept;
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;

    // Holds a reference and its state is still open.
    explicit operator bool() const { return _ref > 0 && stack() != nullptr; }
    int ref() const { return _ref; }
    bool owns() const { return _owns; }
    // The stack of its state; null when it holds nothing or the state is closed.
    LuaStack* stack() const { return _alive.expired() ? nullptr : _stack; }
    // Whether L is (a thread of) the state it was taken in, and that state is open.
    bool belongsTo(lua_State* L) const;
    // Gives an owned reference back now (unless its state is closed) and holds nothing.
    void reset();

    // Calls the function with the arguments, each pushed by Value<T>::push, and leaves the stack as it
    // was. The function's first result as an int (a boolean as 0 or 1); 0 when the call fails, when the
    // reference stands for no function (logged), or when the state is closed or nothing is held.
    template <class... A>
    int call(const A&... args) const {
        LuaStack* s = stack();
        if (s == nullptr) return 0;
        lua_State* L = s->getLuaState();
        const int top = lua_gettop(L);
        (Value<std::decay_t<const A&>>::push(L, args), ...);
        const int result = s->executeFunctionByHandler(_ref, static_cast<int>(sizeof...(A)));
        lua_settop(L, top);
        return result;
    }

private:
    Handler(lua_State* L, int ref, bool owns);

    LuaStack* _stack = nullptr;
    std::weak_ptr<void> _alive;
    int _ref = 0;
    bool _owns = false;
};

}  // namespace engine::lua

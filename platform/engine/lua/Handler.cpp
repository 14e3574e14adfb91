/*
 * Binds a function reference to its state's lifetime token; moves empty the source, so the
 * reference is given back once, and stack() tests the token before any use.
 */
#include "engine/lua/Handler.h"

#include <utility>

namespace engine::lua {

Handler::Handler(lua_State* L, int ref, bool owns) : _ref(ref), _owns(owns) {
    // With no stack found, _ref stays set but stack() is null, so nothing is called or released.
    if (L == nullptr) return;
    if (LuaStack* s = LuaStack::fromState(L)) {
        _stack = s;
        _alive = s->lifetime();
    }
}

Handler::Handler(lua_State* L, LuaFunction fn) : Handler(L, fn.handler, true) {}

Handler Handler::unowned(lua_State* L, int ref) {
    return Handler(L, ref, false);
}

Handler::Handler(Handler&& other) noexcept
    : _stack(std::exchange(other._stack, nullptr)),
      _alive(std::move(other._alive)),
      _ref(std::exchange(other._ref, 0)),
      _owns(std::exchange(other._owns, false)) {
    other._alive.reset();
}

Handler& Handler::operator=(Handler&& other) noexcept {
    if (this != &other) {
        // Releases the held reference before it is overwritten; on self-move this would wipe the
        // source too, hence the check.
        reset();
        _stack = std::exchange(other._stack, nullptr);
        _alive = std::move(other._alive);
        other._alive.reset();
        _ref = std::exchange(other._ref, 0);
        _owns = std::exchange(other._owns, false);
    }
    return *this;
}

bool Handler::belongsTo(lua_State* L) const {
    LuaStack* s = stack();
    return s != nullptr && L != nullptr && LuaStack::fromState(L) == s;
}

void Handler::reset() {
    if (_owns) {
        if (LuaStack* s = stack()) s->releaseFunction(_ref);
    }
    // Cleared fields make a second reset, such as the destructor's, do nothing.
    _stack = nullptr;
    _alive.reset();
    _ref = 0;
    _owns = false;
}

}  // namespace engine::lua

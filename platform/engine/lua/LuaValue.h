#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/lua/Lua.h"
#include "engine/lua/LuaStack.h"
#include "engine/lua/LuaTypeMap.h"

// How values cross between native code and scripts. Value<T>::get(L, index, out) converts a script
// value (false when it cannot: the binding then does nothing); Value<T>::push(L, v) pushes one.
// Add a specialisation here (or next to a class) to let bindings take or return a new type.
namespace engine::lua {

// A script function handed to native code: its handler reference into the function registry. Code
// that keeps or calls it holds it in a Handler (Handler.h).
struct LuaFunction {
    int handler = 0;
};

// Any script value, left where it is: for methods that look at the value's type themselves.
struct LuaAny {
    lua_State* L = nullptr;
    int index = 0;
    int type() const { return lua_type(L, index); }
};

// Returned by a method that pushed its results itself.
struct LuaResults {
    int count = 0;
};

// A native object pushed as the given script type (or its most derived bound class): for calls whose
// argument type is known only at run time.
struct ObjectAs {
    Ref* object = nullptr;
    const char* type = nullptr;
};

template <class T, class Enable = void>
struct Value;

// Numbers to integers: truncated toward zero and saturated to the type's range (NaN reads as 0).
template <class T>
T toInteger(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    return static_cast<T>(v);
}

template <class T>
struct Value<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool get(lua_State* L, int i, T& out) {
        if (!lua_isnumber(L, i)) return false;
        out = toInteger<T>(lua_tonumber(L, i));
        return true;
    }
    static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <class T>
struct Value<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static bool get(lua_State* L, int i, T& out) {
        U u{};
        if (!Value<U>::get(L, i, u)) return false;
        out = static_cast<T>(u);
        return true;
    }
    static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(static_cast<U>(v))); }
};

// Numbers beyond a narrower floating type's range saturate to its largest finite value, as the
// integer conversions do (an infinity would be stored as text no reader takes back).
template <class T>
struct Value<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool get(lua_State* L, int i, T& out) {
        if (!lua_isnumber(L, i)) return false;
        const lua_Number v = lua_tonumber(L, i);
        if constexpr (sizeof(T) < sizeof(lua_Number)) {
            constexpr lua_Number kMax = std::numeric_limits<T>::max();
            if (v > kMax) {
                out = std::numeric_limits<T>::max();
                return true;
            }
            if (v < -kMax) {
                out = std::numeric_limits<T>::lowest();
                return true;
            }
        }
        out = static_cast<T>(v);
        return true;
    }
    static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

// nil reads as false, as tolua++ has it; other types do not convert.
template <>
struct Value<bool> {
    static bool get(lua_State* L, int i, bool& out) {
        if (!lua_isboolean(L, i) && !lua_isnil(L, i)) return false;
        out = lua_toboolean(L, i) != 0;
        return true;
    }
    static void push(lua_State* L, bool v) { lua_pushboolean(L, v); }
};

// Strings and numbers read as text (copied: the script value may go away during the call).
template <>
struct Value<std::string> {
    static bool get(lua_State* L, int i, std::string& out) {
        if (!lua_isstring(L, i)) return false;
        size_t len = 0;
        const char* s = lua_tolstring(L, i, &len);
        out.assign(s, len);
        return true;
    }
    static void push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Value<const char*> {
    static void push(lua_State* L, const char* v) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    }
};

// Reading a function takes a handler reference; a call that ends before its native operation runs
// gives it back (abandon), so a later argument that does not convert leaks nothing.
template <>
struct Value<LuaFunction> {
    static bool get(lua_State* L, int i, LuaFunction& out) {
        if (!lua_isfunction(L, i)) return false;
        out.handler = LuaStack::retainFunction(L, i);
        return out.handler > 0;
    }
    static void abandon(lua_State* L, LuaFunction& f) {
        LuaStack::releaseFunction(L, f.handler);
        f.handler = 0;
    }
    static void push(lua_State* L, const LuaFunction& f) {
        if (LuaStack* stack = LuaStack::fromState(L); stack && stack->pushFunctionByHandler(f.handler))
            return;
        lua_pushnil(L);
    }
};

template <>
struct Value<ObjectAs> {
    static void push(lua_State* L, const ObjectAs& v) { LuaStack::pushObject(L, v.object, v.type); }
};

template <>
struct Value<LuaAny> {
    static bool get(lua_State* L, int i, LuaAny& out) {
        out = LuaAny{L, i};
        return true;
    }
};

// The script type bindings use for a native class: its bound name; for an unbound reference-counted
// class the engine's base.
template <class T>
const char* scriptTypeName() {
    if (const char* name = LuaTypeMap::find(typeid(T))) return name;
    if constexpr (std::is_base_of_v<Ref, T>) return "engine.Ref";
    return nullptr;
}

// What a script object holds: the object as Ref* for reference-counted classes, else as T*.
template <class T>
T* fromPayload(void* p) {
    if constexpr (std::is_base_of_v<Ref, T>)
        return static_cast<T*>(static_cast<Ref*>(p));
    else
        return static_cast<T*>(p);
}

// Objects: argument conversion checks the class (or a derived one) and that the object still exists.
template <class T>
struct Value<T*, std::enable_if_t<std::is_class_v<T>>> {
    using U = std::remove_const_t<T>;
    static bool get(lua_State* L, int i, T*& out) {
        const char* type = scriptTypeName<U>();
        tolua_Error err;
        if (type == nullptr || !tolua_isusertype(L, i, type, 0, &err)) return false;
        void* p = tolua_tousertype(L, i, nullptr);
        if (p == nullptr) return false;
        out = fromPayload<U>(p);
        return true;
    }
    static void push(lua_State* L, T* v) {
        if constexpr (std::is_base_of_v<Ref, U>) {
            LuaStack::pushObject(L, const_cast<U*>(v), scriptTypeName<U>());
        } else {
            const char* type = scriptTypeName<U>();
            if (v && type)
                tolua_pushusertype(L, const_cast<U*>(v), type);
            else
                lua_pushnil(L);
        }
    }
};

template <class T>
struct Value<std::vector<T>> {
    static bool get(lua_State* L, int i, std::vector<T>& out) {
        if (!lua_istable(L, i)) return false;
        const int n = static_cast<int>(lua_objlen(L, i));
        out.clear();
        out.reserve(n);
        for (int k = 1; k <= n; ++k) {
            lua_rawgeti(L, i, k);
            T v{};
            const bool ok = Value<T>::get(L, lua_gettop(L), v);
            lua_pop(L, 1);
            if (!ok) return false;
            out.push_back(std::move(v));
        }
        return true;
    }
    static void push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (size_t k = 0; k < v.size(); ++k) {
            Value<T>::push(L, v[k]);
            lua_rawseti(L, -2, static_cast<int>(k + 1));
        }
    }
};

// Tables to maps: every pair converted; when two keys convert to the same native key the pair met
// first in the runtime's walk is kept.
template <class M>
struct MapValue {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static bool get(lua_State* L, int i, M& out) {
        if (!lua_istable(L, i)) return false;
        out.clear();
        lua_pushnil(L);
        while (lua_next(L, i) != 0) {
            // Convert a copy of the key: reading a number as text would change the key the walk needs.
            lua_pushvalue(L, -2);
            const int top = lua_gettop(L);
            K k{};
            V v{};
            if (!Value<K>::get(L, top, k) || !Value<V>::get(L, top - 1, v)) {
                lua_pop(L, 3);
                return false;
            }
            out.emplace(std::move(k), std::move(v));
            lua_pop(L, 2);
        }
        return true;
    }
    static void push(lua_State* L, const M& m) {
        lua_createtable(L, 0, static_cast<int>(m.size()));
        for (const auto& [k, v] : m) {
            Value<K>::push(L, k);
            Value<V>::push(L, v);
            lua_rawset(L, -3);
        }
    }
};

template <class K, class V>
struct Value<std::map<K, V>> : MapValue<std::map<K, V>> {};
template <class K, class V>
struct Value<std::unordered_map<K, V>> : MapValue<std::unordered_map<K, V>> {};

// Tables with named number fields: points {x=, y=}, sizes {width=, height=}, colours {r=, g=, b=}.
struct Fields {
    static bool number(lua_State* L, int i, const char* name, double& out) {
        lua_getfield(L, i, name);
        const bool ok = lua_isnumber(L, -1) != 0;
        out = ok ? lua_tonumber(L, -1) : 0;
        lua_pop(L, 1);
        return ok;
    }
    static void set(lua_State* L, const char* name, double v) {
        lua_pushnumber(L, v);
        lua_setfield(L, -2, name);
    }
};

template <>
struct Value<Vec2> {
    static bool get(lua_State* L, int i, Vec2& out) {
        double x = 0, y = 0;
        if (!lua_istable(L, i) || !Fields::number(L, i, "x", x) || !Fields::number(L, i, "y", y))
            return false;
        out = Vec2(static_cast<float>(x), static_cast<float>(y));
        return true;
    }
    static void push(lua_State* L, const Vec2& v) {
        lua_createtable(L, 0, 2);
        Fields::set(L, "x", v.x);
        Fields::set(L, "y", v.y);
    }
};

template <>
struct Value<Size> {
    static bool get(lua_State* L, int i, Size& out) {
        double w = 0, h = 0;
        if (!lua_istable(L, i) || !Fields::number(L, i, "width", w) || !Fields::number(L, i, "height", h))
            return false;
        out = Size(static_cast<float>(w), static_cast<float>(h));
        return true;
    }
    static void push(lua_State* L, const Size& v) {
        lua_createtable(L, 0, 2);
        Fields::set(L, "width", v.width);
        Fields::set(L, "height", v.height);
    }
};

template <>
struct Value<Rect> {
    static bool get(lua_State* L, int i, Rect& out) {
        double x = 0, y = 0, w = 0, h = 0;
        if (!lua_istable(L, i) || !Fields::number(L, i, "x", x) || !Fields::number(L, i, "y", y) ||
            !Fields::number(L, i, "width", w) || !Fields::number(L, i, "height", h))
            return false;
        out =
            Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
        return true;
    }
    static void push(lua_State* L, const Rect& v) {
        lua_createtable(L, 0, 4);
        Fields::set(L, "x", v.origin.x);
        Fields::set(L, "y", v.origin.y);
        Fields::set(L, "width", v.size.width);
        Fields::set(L, "height", v.size.height);
    }
};

template <>
struct Value<Color3B> {
    static bool get(lua_State* L, int i, Color3B& out) {
        double r = 0, g = 0, b = 0;
        if (!lua_istable(L, i) || !Fields::number(L, i, "r", r) || !Fields::number(L, i, "g", g) ||
            !Fields::number(L, i, "b", b))
            return false;
        out = Color3B{toInteger<uint8_t>(r), toInteger<uint8_t>(g), toInteger<uint8_t>(b)};
        return true;
    }
    static void push(lua_State* L, const Color3B& v) {
        lua_createtable(L, 0, 3);
        Fields::set(L, "r", v.r);
        Fields::set(L, "g", v.g);
        Fields::set(L, "b", v.b);
    }
};

}  // namespace engine::lua

#include "engine/lua/LuaBinding.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Strict.h"
#include "engine/lua/LuaStrict.h"

namespace engine::lua {

using strict::report;

namespace {

constexpr size_t kNameSize = 256;

Catalog& mutableCatalog() {
    static Catalog c;
    return c;
}

void bindingName(char (&out)[kNameSize], const char* prefix, const LuaClass* cls, const LuaMethod* m) {
    if (cls)
        std::snprintf(out, kNameSize, "%s%s_%s", prefix, cls->name.c_str(), m->nativeName());
    else
        std::snprintf(out, kNameSize, "%s%s", prefix, m->nativeName());
}

// Raised outside any C++ scope with locals: the runtime's error leaves by a long jump.
int typeError(lua_State* L, const char* prefix, const LuaClass* cls, const LuaMethod* m, tolua_Error* err) {
    char name[kNameSize];
    bindingName(name, prefix, cls, m);
    char msg[kNameSize + 32];
    std::snprintf(msg, sizeof msg, "#ferror in function '%s'.", name);
    tolua_error(L, msg, err);
    return 0;
}

int cobjError(lua_State* L, const char* prefix, const LuaClass* cls, const LuaMethod* m) {
    char name[kNameSize];
    bindingName(name, prefix, cls, m);
    return luaL_error(L, "invalid 'cobj' in function '%s'", name);
}

// The text of the exception that ended the last native operation (kept here: the error leaves by a
// long jump, past any C++ object that could hold it).
char s_nativeError[kNameSize];

int nativeError(lua_State* L, const char* prefix, const LuaClass* cls, const LuaMethod* m) {
    char name[kNameSize];
    bindingName(name, prefix, cls, m);
    return luaL_error(L, "native error in function '%s': %s", name, s_nativeError);
}

// Runs the native operation; false when it threw (no exception leaves the toolkit).
bool invoke(lua_State* L, const Overload& o, void* self, int first, int argc, int& results) {
    try {
        results = o.invoke(L, self, first, argc);
        return true;
    } catch (const std::exception& e) {
        std::snprintf(s_nativeError, sizeof s_nativeError, "%s", e.what());
    } catch (...) {
        std::snprintf(s_nativeError, sizeof s_nativeError, "unknown exception");
    }
    return false;
}

// What a method's closure knows, one per method and class in each state (its first upvalue; the
// second is the class's cache of metatables known to be of the class or of a class below it).
struct MethodEntry {
    const LuaMethod* method;
    const LuaClass* cls;      // null for a global function
    const char* prefix;       // the group's name prefix
    const void* metatable;    // the class's own metatable in this state
    const Overload* single;   // the one overload, when there is only one
    const void* lastDerived;  // the derived metatable this method last accepted
    bool isStatic;
};

// Group prefixes are kept once for the process: closures point at them.
const char* intern(const char* prefix) {
    static std::set<std::string>* names = new std::set<std::string>;
    return names->insert(prefix ? prefix : "").first->c_str();
}

// Whether argument 1 is an object of the class or of a class below it, told by its metatable: the
// class's own, or one the class's cache has seen pass the full check. Anything else (nil, a table
// standing for an object, an object of another class) takes the full check, which also gives the
// error its detail. A metatable once accepted stays accepted: a class's bases never change.
// On success the metatable stays pushed above the arguments (one call fewer on every script call);
// the caller counts the arguments below it.
void* fastInstance(lua_State* L, MethodEntry* e) {
    void* ud = lua_touserdata(L, 1);
    if (ud == nullptr || !lua_getmetatable(L, 1)) return nullptr;
    const void* mt = lua_topointer(L, -1);
    if (mt == e->metatable || mt == e->lastDerived) return ud;
    lua_pushvalue(L, -1);
    lua_rawget(L, lua_upvalueindex(2));
    const bool known = lua_toboolean(L, -1) != 0;
    lua_settop(L, -2);
    if (known) {
        e->lastDerived = mt;
        return ud;
    }
    lua_settop(L, -2);
    return nullptr;
}

void rememberInstance(lua_State* L) {
    if (lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1)) return;
    lua_pushboolean(L, 1);
    lua_rawset(L, lua_upvalueindex(2));
}

// "Class:method" as scripts call it (the class whose entry in the API reference holds the method), or
// the function's name.
std::string scriptName(const MethodEntry* e) {
    return e->cls ? e->cls->typeName + ":" + e->method->name() : std::string(e->method->name());
}

// The argument counts the method takes: "1", "1 to 3", "1 or 5", "0, 2 or 4 to 6".
std::string acceptedCounts(const LuaMethod& m) {
    std::vector<std::pair<int, int>> ranges;
    for (const Overload& o : m.overloads()) ranges.emplace_back(o.minArgs, o.maxArgs);
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    std::string out;
    for (size_t i = 0; i < merged.size(); ++i) {
        if (i > 0) out += i + 1 == merged.size() ? " or " : ", ";
        out += std::to_string(merged[i].first);
        if (merged[i].second != merged[i].first) out += " to " + std::to_string(merged[i].second);
    }
    return out.empty() ? "0" : out;
}

// The value's type as the message names it: Lua's type name, or a bound object's script class.
std::string valueType(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA) return lua_typename(L, lua_type(L, index));
    std::string name = tolua_typename(L, index);
    lua_pop(L, 1);
    return name;
}

void strictWrongCount(lua_State* L, const MethodEntry* e, int argc) {
    report(scriptPlace(L), scriptName(e) + " called with " + std::to_string(argc) + " arguments, expects " +
                               acceptedCounts(*e->method));
}

void strictConversion(lua_State* L, const MethodEntry* e, const Overload& o, int first, int argument) {
    const std::string expected =
        argument >= 1 && size_t(argument) <= o.params.size() ? o.params[size_t(argument) - 1].type() : "?";
    report(scriptPlace(L), scriptName(e) + ": argument " + std::to_string(argument) + " is " +
                               valueType(L, first + argument - 1) + ", expected " + expected);
}

int dispatch(lua_State* L) {
    auto* e = static_cast<MethodEntry*>(lua_touserdata(L, lua_upvalueindex(1)));
    const LuaMethod* m = e->method;
    const LuaClass* cls = e->cls;
    void* self = nullptr;
    int first = 1;
    int above = 0;  // values the checks left above the arguments
    if (cls) {
        if (e->isStatic) {
            tolua_Error err;
            if (!tolua_isusertable(L, 1, cls->typeName.c_str(), 0, &err))
                return typeError(L, e->prefix, cls, m, &err);
        } else if (void* ud = fastInstance(L, e)) {
            above = 1;
            self = *static_cast<void**>(ud);
            if (self == nullptr) return cobjError(L, e->prefix, cls, m);
        } else {
            tolua_Error err;
            if (!tolua_isusertype(L, 1, cls->typeName.c_str(), 0, &err))
                return typeError(L, e->prefix, cls, m, &err);
            rememberInstance(L);
            self = tolua_tousertype(L, 1, nullptr);
            if (self == nullptr) return cobjError(L, e->prefix, cls, m);
        }
        first = 2;
    }
    const int argc = lua_gettop(L) - above - first + 1;
    const Overload* overload = e->single;
    if (overload == nullptr || argc < overload->minArgs || argc > overload->maxArgs) overload = m->find(argc);
    if (overload == nullptr) {
        log("%s has wrong number of arguments: %d, was expecting %d \n", m->name(), argc, m->minArgs());
        if (strict::enabled()) strictWrongCount(L, e, argc);
        return 0;
    }
    int results = 0;
    if (!invoke(L, *overload, self, first, argc, results)) return nativeError(L, e->prefix, cls, m);
    if (results < 0) {
        if (strict::enabled()) strictConversion(L, e, *overload, first, -results);
        return 0;
    }
    return results;
}

// Pushes the method's closure; `cache` is the index of the class's metatable cache (0 for none).
void pushClosure(lua_State* L, const LuaMethod& m, const LuaClass* cls, const char* prefix,
                 const void* metatable, int cache) {
    auto* e = static_cast<MethodEntry*>(lua_newuserdata(L, sizeof(MethodEntry)));
    *e = MethodEntry{&m,
                     cls,
                     intern(prefix),
                     metatable,
                     m.overloads().size() == 1 ? &m.overloads().front() : nullptr,
                     nullptr,
                     m.isStatic()};
    if (cache != 0)
        lua_pushvalue(L, cache);
    else
        lua_pushnil(L);
    lua_pushcclosure(L, dispatch, 2);
}

void pushMethod(lua_State* L, const LuaMethod& m, const LuaClass* cls, const char* prefix,
                const void* metatable, int cache) {
    lua_pushstring(L, m.name());
    pushClosure(L, m, cls, prefix, metatable, cache);
    lua_rawset(L, -3);
}

// Registry keys: the classes bound in the state (type name -> LuaClass) and, per class, the cache
// of metatables that passed its check.
constexpr const char* kBoundKey = "engine.bound";
constexpr const char* kInstanceCachesKey = "engine.instancecaches";

void registryTable(lua_State* L, const char* key) {
    lua_getfield(L, LUA_REGISTRYINDEX, key);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, key);
}

// A field set on a class table is stored in that table. tolua++'s own handler passes the assignment
// up the metatable chain with the same table each time, which never ends for a class two levels
// below the engine's base ("stack overflow" for `function ExtraParams:extra() end`); assignments to
// objects (their peer tables) still go to it.
int classNewIndex(lua_State* L) {
    if (lua_type(L, 1) == LUA_TTABLE) {
        lua_settop(L, 3);
        lua_rawset(L, 1);
        return 0;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

void wrapNewIndex(lua_State* L, const char* type) {
    luaL_getmetatable(L, type);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushliteral(L, "__newindex");
    lua_rawget(L, -2);
    if (lua_tocfunction(L, -1) == classNewIndex || !lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return;
    }
    lua_pushcclosure(L, classNewIndex, 1);
    lua_pushliteral(L, "__newindex");
    lua_insert(L, -2);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void registerClass(lua_State* L, const LuaClass& c, const char* prefix) {
    const bool inModule = !c.module.empty();
    tolua_beginmodule(L, nullptr);
    if (inModule) {
        tolua_module(L, c.module.c_str(), 0);
        tolua_beginmodule(L, c.module.c_str());
    }
    tolua_usertype(L, c.typeName.c_str());
    if (!c.base.empty()) tolua_usertype(L, c.base.c_str());
    tolua_cclass(L, c.name.c_str(), c.typeName.c_str(), c.base.c_str(), nullptr);
    tolua_beginmodule(L, c.name.c_str());

    luaL_getmetatable(L, c.typeName.c_str());
    const void* metatable = lua_topointer(L, -1);
    lua_pop(L, 1);
    registryTable(L, kInstanceCachesKey);
    lua_getfield(L, -1, c.typeName.c_str());
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, c.typeName.c_str());
    }
    lua_remove(L, -2);  // class table, cache
    const int cache = lua_gettop(L);
    lua_pushvalue(L, -2);  // the class table on top for pushMethod
    for (const LuaMethod& m : c.methods) pushMethod(L, m, &c, prefix, metatable, cache);
    lua_pop(L, 2);

    tolua_endmodule(L);
    if (inModule) tolua_endmodule(L);
    tolua_endmodule(L);
    wrapNewIndex(L, c.typeName.c_str());
    if (!c.base.empty()) wrapNewIndex(L, c.base.c_str());

    registryTable(L, kBoundKey);
    lua_pushlightuserdata(L, const_cast<LuaClass*>(&c));
    lua_setfield(L, -2, c.typeName.c_str());
    lua_pop(L, 1);
    LuaTypeMap::add(*c.type, c.typeName, c.base, c.isA);
}

// The bound class of that script type in the state whose bound table is at `bound`, or null.
const LuaClass* boundClass(lua_State* L, int bound, const std::string& type) {
    if (type.empty()) return nullptr;
    lua_getfield(L, bound, type.c_str());
    const auto* c = static_cast<const LuaClass*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return c;
}

// Each bound class's table also holds the bound methods of the classes above it (the same closures,
// so argument checks and error texts name the class that binds them), found without walking the
// chain; a name the class has already (its own method, a derived override) is left alone. Run after
// every registration for the classes it touched: those just registered and those below them, so a
// base bound after its derived class is copied down too. The chain stays behind the copies: a
// function a script adds to a base class later still reaches derived objects.
void copyInheritedMethods(lua_State* L, const std::vector<const LuaClass*>& added) {
    auto isAdded = [&added](const LuaClass* c) {
        return std::find(added.begin(), added.end(), c) != added.end();
    };
    registryTable(L, kBoundKey);
    const int bound = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, bound) != 0) {
        const auto* c = static_cast<const LuaClass*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        bool touched = isAdded(c);
        for (const LuaClass* b = boundClass(L, bound, c->base); b && !touched;
             b = boundClass(L, bound, b->base))
            touched = isAdded(b);
        if (!touched) continue;
        luaL_getmetatable(L, c->typeName.c_str());
        const int own = lua_gettop(L);
        int depth = 0;
        for (const LuaClass* b = boundClass(L, bound, c->base); b && depth < 64;
             b = boundClass(L, bound, b->base), ++depth) {
            luaL_getmetatable(L, b->typeName.c_str());
            for (const LuaMethod& m : b->methods) {
                lua_pushstring(L, m.name());
                lua_pushvalue(L, -1);
                lua_rawget(L, own);
                if (!lua_isnil(L, -1)) {
                    lua_pop(L, 2);
                    continue;
                }
                lua_pop(L, 1);
                lua_pushvalue(L, -1);
                lua_rawget(L, -3);
                if (lua_isfunction(L, -1))
                    lua_rawset(L, own);
                else
                    lua_pop(L, 2);
            }
            lua_pop(L, 1);
        }
        lua_settop(L, bound + 1);  // the key for lua_next
    }
    lua_pop(L, 1);
}

}  // namespace

const Overload* LuaMethod::find(int argc) const {
    for (const Overload& o : _overloads) {
        if (argc >= o.minArgs && argc <= o.maxArgs) return &o;
    }
    return nullptr;
}

int LuaMethod::minArgs() const {
    int least = -1;
    for (const Overload& o : _overloads) {
        if (least < 0 || o.minArgs < least) least = o.minArgs;
    }
    return least < 0 ? 0 : least;
}

void registerClasses(lua_State* L, const char* prefix, const std::vector<const LuaClass*>& classes) {
    const int top = lua_gettop(L);
    auto& known = mutableCatalog().classes;
    for (const LuaClass* c : classes) {
        registerClass(L, *c, prefix);
        if (std::none_of(known.begin(), known.end(), [c](const Catalog::Class& k) { return k.cls == c; }))
            known.push_back({c, prefix});
    }
    copyInheritedMethods(L, classes);
    lua_settop(L, top);
}

void registerFunctions(lua_State* L, const char* prefix,
                       const std::vector<const LuaGlobalFunction*>& functions) {
    const int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    auto& known = mutableCatalog().functions;
    for (const LuaGlobalFunction* f : functions) {
        pushMethod(L, f->method, nullptr, prefix, nullptr, 0);
        if (std::none_of(known.begin(), known.end(), [f](const Catalog::Function& k) { return k.fn == f; }))
            known.push_back({f, prefix});
    }
    lua_settop(L, top);
}

void registerConstant(lua_State* L, const char* name, double value) {
    lua_pushnumber(L, value);
    lua_setglobal(L, name);
    static std::unordered_set<std::string>* names = new std::unordered_set<std::string>;
    if (names->insert(name).second) mutableCatalog().constants.push_back({name, value});
}

const Catalog& catalog() {
    return mutableCatalog();
}

namespace detail {

std::string demangledName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string objectTypeName(const std::type_info& type, bool refCounted) {
    if (const char* name = LuaTypeMap::find(type)) return name;
    return refCounted ? "engine.Ref" : demangledName(type);
}

}  // namespace detail

}  // namespace engine::lua

#include "engine/lua/LuaBinding.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "engine/base/Log.h"

namespace engine::lua {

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

int nativeError(lua_State* L, const char* prefix, const LuaClass* cls, const LuaMethod* m, const char* what) {
    char name[kNameSize];
    bindingName(name, prefix, cls, m);
    return luaL_error(L, "native error in function '%s': %s", name, what);
}

// Upvalues: the method, its class (null for a global function) and the group's name prefix.
int dispatch(lua_State* L) {
    const auto* m = static_cast<const LuaMethod*>(lua_touserdata(L, lua_upvalueindex(1)));
    const auto* cls = static_cast<const LuaClass*>(lua_touserdata(L, lua_upvalueindex(2)));
    const char* prefix = lua_tostring(L, lua_upvalueindex(3));
    void* self = nullptr;
    int first = 1;
    if (cls) {
        tolua_Error err;
        if (m->isStatic()) {
            if (!tolua_isusertable(L, 1, cls->typeName.c_str(), 0, &err))
                return typeError(L, prefix, cls, m, &err);
        } else {
            if (!tolua_isusertype(L, 1, cls->typeName.c_str(), 0, &err))
                return typeError(L, prefix, cls, m, &err);
            self = tolua_tousertype(L, 1, nullptr);
            if (self == nullptr) return cobjError(L, prefix, cls, m);
        }
        first = 2;
    }
    const int argc = lua_gettop(L) - first + 1;
    const Overload* overload = m->find(argc);
    if (overload == nullptr) {
        log("%s has wrong number of arguments: %d, was expecting %d \n", m->name(), argc, m->minArgs());
        return 0;
    }
    char what[kNameSize];
    bool failed = false;
    int results = 0;
    try {
        results = overload->invoke(L, self, first, argc);
    } catch (const std::exception& e) {
        std::snprintf(what, sizeof what, "%s", e.what());
        failed = true;
    }
    if (failed) return nativeError(L, prefix, cls, m, what);
    return results;
}

void pushMethod(lua_State* L, const LuaMethod& m, const LuaClass* cls, const char* prefix) {
    lua_pushstring(L, m.name());
    lua_pushlightuserdata(L, const_cast<LuaMethod*>(&m));
    lua_pushlightuserdata(L, const_cast<LuaClass*>(cls));
    lua_pushstring(L, prefix);
    lua_pushcclosure(L, dispatch, 3);
    lua_rawset(L, -3);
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
    for (const LuaMethod& m : c.methods) pushMethod(L, m, &c, prefix);
    tolua_endmodule(L);
    if (inModule) tolua_endmodule(L);
    tolua_endmodule(L);
    LuaTypeMap::add(*c.type, c.typeName, c.base, c.isA);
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

void registerClasses(lua_State* L, const char* prefix, std::initializer_list<const LuaClass*> classes) {
    const int top = lua_gettop(L);
    auto& known = mutableCatalog().classes;
    for (const LuaClass* c : classes) {
        registerClass(L, *c, prefix);
        if (std::none_of(known.begin(), known.end(), [c](const Catalog::Class& k) { return k.cls == c; }))
            known.push_back({c, prefix});
    }
    lua_settop(L, top);
}

void registerFunctions(lua_State* L, const char* prefix,
                       std::initializer_list<const LuaGlobalFunction*> functions) {
    const int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    auto& known = mutableCatalog().functions;
    for (const LuaGlobalFunction* f : functions) {
        pushMethod(L, f->method, nullptr, prefix);
        if (std::none_of(known.begin(), known.end(), [f](const Catalog::Function& k) { return k.fn == f; }))
            known.push_back({f, prefix});
    }
    lua_settop(L, top);
}

void registerConstant(lua_State* L, const char* name, double value) {
    lua_pushnumber(L, value);
    lua_setglobal(L, name);
    auto& known = mutableCatalog().constants;
    if (std::none_of(known.begin(), known.end(),
                     [name](const Catalog::Constant& k) { return k.name == name; }))
        known.push_back({name, value});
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

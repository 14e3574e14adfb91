/*
 * Reports script reads of globals that nobody has assigned. watchGlobals records the names present
 * at that moment in a registry table and hooks the globals table's metatable; from then on
 * declareGlobal adds names to the record and readUndeclared consults it. Both hooks run only for
 * names absent from the globals table, so access to existing globals costs nothing extra.
 */
#include "engine/lua/LuaStrict.h"

#include <algorithm>

#include "engine/base/Strict.h"

namespace engine::lua {

namespace {

constexpr const char* kDeclaredKey = "engine.strict.declared";

void pushDeclared(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kDeclaredKey);
}

// _G's __newindex: an assignment of a new name (nil too) declares it.
int declareGlobal(lua_State* L) {
    lua_settop(L, 3);
    pushDeclared(L);
    lua_pushvalue(L, 2);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    lua_rawset(L, 1);
    return 0;
}

// _G's __index: only names not in the table come here.
int readUndeclared(lua_State* L) {
    lua_settop(L, 2);
    pushDeclared(L);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    const bool declared = lua_toboolean(L, -1) != 0;
    lua_settop(L, 2);
    // An empty place means native code made the read, which passes silently.
    if (!declared && lua_type(L, 2) == LUA_TSTRING) {
        const std::string where = scriptPlace(L);
        if (!where.empty()) {
            const std::string name = lua_tostring(L, 2);
            strict::reportOnce("global " + name + " at " + where, where, "undefined global " + name);
        }
    }
    lua_pushnil(L);
    return 1;
}

}  // namespace

std::string scriptPlace(lua_State* L) {
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        // C functions have no current line (-1), so the walk goes outwards to the first frame with
        // one.
        if (!lua_getinfo(L, "Sl", &ar) || ar.currentline <= 0) continue;
        const std::string file = ar.source && ar.source[0] == '@' ? ar.source + 1 : ar.short_src;
        return file + ":" + std::to_string(ar.currentline);
    }
    return {};
}

std::vector<std::string> hostGlobals(lua_State* L) {
    std::vector<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        // Pops the value and leaves the key for the next lua_next; the type test keeps
        // lua_tostring from converting a numeric key in place.
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TSTRING) names.emplace_back(lua_tostring(L, -1));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void watchGlobals(lua_State* L) {
    lua_newtable(L);
    for (const std::string& name : hostGlobals(L)) {
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, name.c_str());
    }
    lua_setfield(L, LUA_REGISTRYINDEX, kDeclaredKey);

    // The globals table has no metatable of its own here; one a library set is kept and extended.
    if (!lua_getmetatable(L, LUA_GLOBALSINDEX)) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setmetatable(L, LUA_GLOBALSINDEX);
    }
    lua_pushcfunction(L, readUndeclared);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, declareGlobal);
    lua_setfield(L, -2, "__newindex");
    lua_pop(L, 1);
}

}  // namespace engine::lua

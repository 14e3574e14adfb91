// The committed editor files against the script engine as the host starts it: the LuaLS annotations
// name every bound class, method and constant, and the luacheck configuration's globals are the
// host's globals (the list --strict checks reads against).
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaStrict.h"

namespace {

using scripttest::ScriptTest;

const std::string kLuaDocs = std::string(CITADEL_SOURCE_DIR) + "/docs/lua/";

// A fresh runtime (no bindings) that has run a committed file.
class LoadedFile {
public:
    explicit LoadedFile(const std::string& path) : L(luaL_newstate()) {
        luaL_openlibs(L);
        if (luaL_loadfile(L, path.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            error = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    ~LoadedFile() { lua_close(L); }
    LoadedFile(const LoadedFile&) = delete;
    LoadedFile& operator=(const LoadedFile&) = delete;

    // Pushes the value at a dotted path of globals ("engine.Widget"), nil when any step is missing.
    void push(const std::string& path) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        size_t from = 0;
        while (true) {
            const size_t dot = path.find('.', from);
            const std::string key =
                path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                lua_pushnil(L);
                return;
            }
            lua_getfield(L, -1, key.c_str());
            lua_remove(L, -2);
            if (dot == std::string::npos) return;
            from = dot + 1;
        }
    }
    int type(const std::string& path) {
        push(path);
        const int t = lua_type(L, -1);
        lua_pop(L, 1);
        return t;
    }

    lua_State* L;
    std::string error;
};

TEST_F(ScriptTest, AnnotationsNameEveryBoundClassMethodAndConstant) {
    start();
    LoadedFile file(kLuaDocs + "citadel.lua");
    ASSERT_EQ(file.error, "") << "the annotations do not run as Lua";

    const engine::lua::Catalog& cat = engine::lua::catalog();
    ASSERT_FALSE(cat.classes.empty());
    std::vector<std::string> missing;
    for (const auto& c : cat.classes) {
        if (file.type(c.cls->typeName) != LUA_TTABLE) {
            missing.push_back(c.cls->typeName);
            continue;
        }
        for (const auto& m : c.cls->methods) {
            const std::string path = c.cls->typeName + "." + m.name();
            if (file.type(path) != LUA_TFUNCTION) missing.push_back(path);
        }
    }
    for (const auto& f : cat.functions)
        if (file.type(f.fn->method.name()) != LUA_TFUNCTION) missing.push_back(f.fn->method.name());
    for (const auto& k : cat.constants) {
        file.push(k.name);
        if (!lua_isnumber(file.L, -1) || lua_tonumber(file.L, -1) != k.value) missing.push_back(k.name);
        lua_pop(file.L, 1);
    }
    EXPECT_TRUE(missing.empty()) << "not annotated (or with another value): "
                                 << ::testing::PrintToString(missing) << "; run `make docs`";
}

TEST_F(ScriptTest, LuacheckGlobalsAreTheHostGlobals) {
    start();
    const std::vector<std::string> host = engine::lua::hostGlobals(L);

    LoadedFile config(kLuaDocs + "luacheckrc");
    ASSERT_EQ(config.error, "") << "the configuration does not run as Lua";
    std::set<std::string> declared;
    config.push("read_globals");
    ASSERT_TRUE(lua_istable(config.L, -1));
    lua_pushnil(config.L);
    while (lua_next(config.L, -2) != 0) {
        declared.insert(lua_tostring(config.L, lua_type(config.L, -2) == LUA_TSTRING ? -2 : -1));
        lua_pop(config.L, 1);
    }
    lua_pop(config.L, 1);
    // The runtime's own globals are luacheck's standard set; everything else is listed.
    lua_State* runtime = luaL_newstate();
    luaL_openlibs(runtime);
    for (const std::string& name : engine::lua::hostGlobals(runtime)) declared.insert(name);
    lua_close(runtime);
    EXPECT_EQ(std::vector<std::string>(declared.begin(), declared.end()), host) << "run `make docs`";

    // The engine table's classes are checked field by field.
    std::vector<std::string> engineFields, engineNames;
    config.push("read_globals.engine.fields");
    ASSERT_TRUE(lua_istable(config.L, -1));
    lua_pushnil(config.L);
    while (lua_next(config.L, -2) != 0) {
        engineFields.emplace_back(lua_tostring(config.L, -2));
        lua_pop(config.L, 1);
    }
    lua_getglobal(L, "engine");
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        engineNames.emplace_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    std::sort(engineFields.begin(), engineFields.end());
    std::sort(engineNames.begin(), engineNames.end());
    EXPECT_EQ(engineFields, engineNames);
}

}  // namespace

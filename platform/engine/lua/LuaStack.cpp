/*
 * Opens a Lua state, fills its registry with bookkeeping tables and runs script code in it. Native
 * callers push arguments with the push methods, then an execute method puts the function beneath
 * them and hands over to call(), which does the protected call, the logging and the stack
 * clean-up. Script files and required modules are both read through FileUtils, so the same search
 * paths serve both. Handler references, script objects and script-held retains live in separate
 * registry tables, which the static helpers reach from a bare lua_State. The constructor creates
 * those tables before it opens the libraries and bindings.
 */
#include "engine/lua/LuaStack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"
#include "engine/base/StandardOutput.h"
#include "engine/base/TraceDoor.h"
#include "engine/base/Strict.h"
#include "engine/io/FileUtils.h"
#include "engine/lua/LuaEngineBindings.h"
#include "engine/lua/LuaStrict.h"
#include "engine/lua/LuaTypeMap.h"

namespace engine {

namespace {

// Registry keys of the tables every state made here keeps.
constexpr const char* kStackKey = "engine.stack";
constexpr const char* kHandlersKey = "engine.handlers";  // handler reference -> function
// Ref::_luaID -> script object, kept while the native object lives (so fields a script sets on it
// survive), dropped when it goes away.
constexpr const char* kObjectsKey = "engine.objects";
// Ref::_luaID -> how many retains the scripts of the state hold on the object.
constexpr const char* kRetainsKey = "engine.retains";

// Script ids are unique across states, so an object that outlives one state is never mistaken for
// another object of the next.
int s_nextLuaID = 0;

// Message handler for call(): it runs at the point of the error, while the failed frames are still
// on the stack, which is why the trace is taken here and not after lua_pcall returns. An error
// object with a __tostring that yields a string is returned as that text, without a trace.
int traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (msg == nullptr) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
        msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    // Level 1 leaves this handler itself out of the trace.
    luaL_traceback(L, L, msg, 1);
    return 1;
}

// Script print: to standard output, one line flushed at once so nothing printed is lost.
int print(lua_State* L) {
    const int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    const int tostringIndex = n + 1;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    // The buffer may keep pieces of its own on the stack, so tostring and the arguments are
    // reached by absolute index; an index relative to the top would shift as the line grows.
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addchar(&b, '\t');
        lua_pushvalue(L, tostringIndex);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1)) return luaL_error(L, "'tostring' must return a string to 'print'");
        luaL_addvalue(&b);
    }
    luaL_addchar(&b, '\n');
    luaL_pushresult(&b);
    // The length is passed on explicitly, so a string with a zero byte inside is written whole.
    size_t len = 0;
    const char* line = lua_tolstring(L, -1, &len);
    engine::writeStandard(stdout, line, len);
    return 0;
}

// Maps a module name to a relative file name: "ui.menu" and "ui/menu" both give "ui/menu.lua". A
// trailing ".lua" is cut first, or its dot would become a slash: "ui.menu.lua" also gives
// "ui/menu.lua".
std::string moduleFileName(std::string name) {
    const std::string suffix = ".lua";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    for (char& c : name) {
        if (c == '.') c = '/';
    }
    return name + suffix;
}

// package.loaders entry: modules are files found through the engine's search paths, so a downloaded
// module replaces the packaged one.
int searchPathLoader(lua_State* L) {
    const std::string file = moduleFileName(luaL_checkstring(L, 1));
    FileUtils* fu = FileUtils::getInstance();
    const std::string full = fu->fullPathForFilename(file);
    // Returning a string tells require that this loader found nothing; it collects the text for
    // its final message and tries the next loader. A file that exists but does not compile raises
    // instead, which ends the search.
    if (full.empty()) {
        lua_pushfstring(L, "\n\tno file '%s' in the search paths", file.c_str());
        return 1;
    }
    const std::string code = fu->getStringFromFile(full);
    // The leading "@" marks the chunk name as a file name, which Lua uses in error messages and
    // lua::scriptPlace strips off again.
    const std::string chunk = "@" + file;
    if (luaL_loadbuffer(L, code.data(), code.size(), chunk.c_str()) != 0) {
        lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1),
                        file.c_str(), lua_tostring(L, -1));
        return lua_error(L);
    }
    return 1;
}

void installLoader(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    const int n = static_cast<int>(lua_objlen(L, -1));
    // Shifts the loaders up by one, from the last down so none is overwritten before it is moved:
    // with 4 entries, 4 goes to 5, 3 to 4 and 2 to 3, which frees slot 2.
    for (int i = n; i >= 2; --i) {
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushcfunction(L, searchPathLoader);
    lua_rawseti(L, -2, 2);  // after the preload table, before the default file searchers
    lua_pop(L, 1);
    // Modules come from the game's search paths only, never from the working or system folders.
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_pop(L, 1);
}

// Stores an empty table in the registry under `key`. A non-null `mode` becomes its __mode and
// makes it weak; with null the table keeps its entries from being collected.
void newRegistryTable(lua_State* L, const char* key, const char* mode) {
    lua_newtable(L);
    if (mode) {
        lua_newtable(L);
        lua_pushstring(L, mode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    lua_setfield(L, LUA_REGISTRYINDEX, key);
}

// The text of an error value; errors need not be strings (error({}) raises a table).
const char* errorText(lua_State* L, int index) {
    const char* msg = lua_tostring(L, index);
    return msg ? msg : "(error object is not a string)";
}

// Stands in for a function that call() refuses to run, so the refusal passes through the same
// traceback and logging as a script error.
int nestingTooDeep(lua_State* L) {
    return luaL_error(L, "handler nesting deeper than %d", LuaStack::kMaxCallNesting);
}

// Runs under lua_pcall with the name as its argument; lua_getglobal honours metamethods and may
// therefore raise.
int getGlobal(lua_State* L) {
    lua_getglobal(L, lua_tostring(L, 1));
    return 1;
}

// An error outside any protected call ends the process; say why first.
int panic(lua_State* L) {
    log("[LUA PANIC] %s", errorText(L, -1));
    return 0;
}

// Clamps before the cast, since casting a double outside the int range is undefined: 3.9 gives 3,
// 1e12 gives 2147483647 and NaN gives 0. The switch is on the actual type, so a numeric string
// such as "5" gives 0 and is not converted.
int firstResultAsInt(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNUMBER: {
            const double v = lua_tonumber(L, index);
            if (std::isnan(v)) return 0;
            if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
            if (v <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
            return static_cast<int>(v);
        }
        case LUA_TBOOLEAN:
            return lua_toboolean(L, index) ? 1 : 0;
        default:
            return 0;
    }
}

}  // namespace

LuaStack::LuaStack() : _state(luaL_newstate()) {
    lua_atpanic(_state, panic);
    // The registry holds the bare address of this object, which fromState hands back, so the stack
    // must stay where it was built for as long as the state is open.
    lua_pushlightuserdata(_state, this);
    lua_setfield(_state, LUA_REGISTRYINDEX, kStackKey);
    newRegistryTable(_state, kHandlersKey, nullptr);
    newRegistryTable(_state, kObjectsKey, nullptr);
    newRegistryTable(_state, kRetainsKey, nullptr);
    openLibraries();
    strict::setScriptPlace([](void* L) { return lua::scriptPlace(static_cast<lua_State*>(L)); }, _state);
}

LuaStack::~LuaStack() {
    strict::clearScriptPlace(_state);
    // Script timers call into this state: they must not outlive it.
    Scheduler::getInstance()->unscheduleAllForTarget(this);
    // Expired before lua_close, because closing runs the remaining finalizers: a callback that
    // checks lifetime() during them already finds the stack gone.
    _alive.reset();
    lua_close(_state);
}

namespace {

int wallClockNow(lua_State* L) {
    const auto real = static_cast<int64_t>(std::time(nullptr));
    TraceDoor* door = traceDoor();
    lua_pushnumber(L, static_cast<lua_Number>(door ? door->wallClock(real) : real));
    return 1;
}

// A recorded or replayed run: os.time() and os.date() without a time read the run's wall clock (the
// recording's in a replay); with a time they are Lua's own. os.clock stays the process's.
void traceWallClock(lua_State* L) {
    // The chunk receives the replacement clock and the original os.time and os.date as its
    // arguments and keeps them as upvalues, so the wrappers can still reach the originals after
    // the fields of `os` are overwritten.
    static const char kWrap[] =
        "local now, time, date = ...\n"
        "os.time = function(t) if t == nil then return now() end return time(t) end\n"
        "os.date = function(format, t) if t == nil then t = now() end return date(format or '%c', t) end\n";
    if (luaL_loadbuffer(L, kWrap, sizeof kWrap - 1, "=wall clock") != 0) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcfunction(L, wallClockNow);
    lua_getglobal(L, "os");
    lua_getfield(L, -1, "time");
    lua_getfield(L, -2, "date");
    // Drops the `os` table from beneath the two functions, which leaves chunk, now, time, date:
    // the layout lua_pcall needs for 3 arguments. If the call fails, the error value is popped and
    // start-up goes on.
    lua_remove(L, -3);
    if (lua_pcall(L, 3, 0, 0) != 0) lua_pop(L, 1);
}

}  // namespace

// The order matters: the standard libraries come first because the later steps replace their
// print, extend package.loaders and wrap os. The final settop discards whatever the steps left
// behind, so the first caller starts with an empty stack.
void LuaStack::openLibraries() {
    luaL_openlibs(_state);
    tolua_open(_state);
    lua_register(_state, "print", print);
    installLoader(_state);
    registerEngineBindings(_state);
    if (traceDoor()) traceWallClock(_state);
    lua_settop(_state, 0);
}

LuaStack* LuaStack::fromState(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kStackKey);
    auto* stack = static_cast<LuaStack*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return stack;
}

void LuaStack::pushInt(int value) {
    lua_pushinteger(_state, value);
}
// Passes through a double, which is exact only up to 2^53: 9007199254740993 would reach the script
// as 9007199254740992.
void LuaStack::pushLong(long value) {
    lua_pushnumber(_state, static_cast<double>(value));
}
void LuaStack::pushFloat(float value) {
    lua_pushnumber(_state, value);
}
void LuaStack::pushNumber(double value) {
    lua_pushnumber(_state, value);
}
void LuaStack::pushBoolean(bool value) {
    lua_pushboolean(_state, value);
}
// Null becomes an empty string, not nil. The text ends at the first zero byte; the std::string
// overload passes its length and keeps such bytes.
void LuaStack::pushString(const char* value) {
    lua_pushstring(_state, value ? value : "");
}
void LuaStack::pushString(const std::string& value) {
    lua_pushlstring(_state, value.data(), value.size());
}
void LuaStack::pushNil() {
    lua_pushnil(_state);
}

// Lua arrays start at 1, so values[0] lands in t[1]: {7, 9} becomes t[1] = 7, t[2] = 9. An empty
// vector gives an empty table, not nil.
void LuaStack::pushIntArray(const std::vector<int>& values) {
    lua_createtable(_state, static_cast<int>(values.size()), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        lua_pushinteger(_state, values[i]);
        lua_rawseti(_state, -2, static_cast<int>(i + 1));
    }
}

void LuaStack::pushObject(Ref* obj, const char* type) {
    pushObject(_state, obj, type);
}

// Leaves exactly one value on the stack. The userdata holds just a pointer to the object, and
// pushing it does not retain the object; removeObject clears that pointer when the object goes
// away.
void LuaStack::pushObject(lua_State* L, Ref* obj, const char* type) {
    if (obj == nullptr) {
        lua_pushnil(L);
        return;
    }
    const char* name = LuaTypeMap::typeOf(obj, type);
    // An id of 0 means the object has never been given one; ids start at 1 and index both the
    // objects and the retains table.
    if (obj->_luaID == 0) obj->_luaID = ++s_nextLuaID;
    lua_getfield(L, LUA_REGISTRYINDEX, kObjectsKey);  // objects
    luaL_getmetatable(L, name ? name : "");           // objects mt
    if (lua_isnil(L, -1)) {
        // A class not bound (yet) still reaches scripts as a reference-counted object.
        lua_pop(L, 1);
        luaL_getmetatable(L, "engine.Ref");
    }
    lua_rawgeti(L, -2, obj->_luaID);  // objects mt ud
    // The stored pointer is compared as well as the id, so an entry is reused only if it still
    // stands for this very object. Reuse keeps script-side identity: two pushes of one object
    // compare equal.
    if (lua_isuserdata(L, -1) && *static_cast<void**>(lua_touserdata(L, -1)) == obj) {
        // A class bound after the first push may fit the object better.
        lua_insert(L, -2);  // objects ud mt
        lua_setmetatable(L, -2);
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);  // objects mt
    *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = obj;
    lua_insert(L, -2);  // objects ud mt
    lua_setmetatable(L, -2);
    lua_pushvalue(L, LUA_REGISTRYINDEX);  // tolua's mark for "no peer table yet"
    lua_setfenv(L, -2);
    // A copy goes into the objects table, and the original stays on top as the result once the
    // table beneath it is removed.
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, obj->_luaID);
    lua_remove(L, -2);
}

// An object without an id was never pushed or retained by a script, so there is nothing to forget.
void LuaStack::removeObject(Ref* obj) {
    if (obj == nullptr || obj->_luaID == 0) return;
    lua_State* L = _state;
    lua_getfield(L, LUA_REGISTRYINDEX, kObjectsKey);
    lua_rawgeti(L, -1, obj->_luaID);
    if (lua_isuserdata(L, -1)) {
        auto** slot = static_cast<void**>(lua_touserdata(L, -1));
        // Clearing the pointer inside the userdata reaches every script variable that still holds
        // it, since they all share that one userdata. Dropping the table entry alone would leave
        // them with the old address.
        if (*slot == obj) {
            *slot = nullptr;
            lua_pushnil(L);
            lua_rawseti(L, -3, obj->_luaID);
        }
    }
    lua_pop(L, 2);
    // The scripts' count goes too, so a later scriptRelease under this id is refused.
    lua_getfield(L, LUA_REGISTRYINDEX, kRetainsKey);
    lua_pushnil(L);
    lua_rawseti(L, -2, obj->_luaID);
    lua_pop(L, 1);
}

namespace {

// The retains the state's scripts hold on the object, changed by `delta`; the count before the change.
int changeScriptRetains(lua_State* L, Ref* obj, int delta) {
    if (obj->_luaID == 0) obj->_luaID = ++s_nextLuaID;
    lua_getfield(L, LUA_REGISTRYINDEX, kRetainsKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_rawgeti(L, -1, obj->_luaID);
    const int count = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    const int now = count + delta;
    if (now > 0)
        lua_pushinteger(L, now);
    else
        lua_pushnil(L);
    lua_rawseti(L, -2, obj->_luaID);
    lua_pop(L, 1);
    return count;
}

}  // namespace

void LuaStack::scriptRetain(lua_State* L, Ref* obj) {
    if (obj == nullptr) return;
    obj->retain();
    changeScriptRetains(L, obj, 1);
}

bool LuaStack::scriptRelease(lua_State* L, Ref* obj) {
    if (obj == nullptr) return false;
    if (changeScriptRetains(L, obj, 0) <= 0) return false;
    // The count is lowered before release(), which may drop the last reference; after that call
    // `obj` must not be touched, and its id is needed here.
    changeScriptRetains(L, obj, -1);
    obj->release();
    return true;
}

int LuaStack::retainFunction(int index) {
    return retainFunction(_state, index);
}

// Returns 0 for anything but a function, so 0 can serve as "no handler". Retaining the same
// function twice gives two references, each to be released on its own.
int LuaStack::retainFunction(lua_State* L, int index) {
    if (!lua_isfunction(L, index)) return 0;
    // Makes a relative index absolute before the handlers table is pushed, which would shift it:
    // with 5 values on the stack, -1 becomes 5. Pseudo-indices at or below LUA_REGISTRYINDEX stay
    // as they are.
    const int abs = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
    lua_getfield(L, LUA_REGISTRYINDEX, kHandlersKey);
    lua_pushvalue(L, abs);
    const int ref = luaL_ref(L, -2);
    lua_pop(L, 1);
    return ref;
}

void LuaStack::releaseFunction(int handler) {
    releaseFunction(_state, handler);
}

void LuaStack::releaseFunction(lua_State* L, int handler) {
    if (handler <= 0) return;
    lua_getfield(L, LUA_REGISTRYINDEX, kHandlersKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_rawgeti(L, -1, handler);
    // A freed slot no longer holds a function, so releasing it again at once does nothing and
    // luaL_ref's list of free slots stays intact. Freed numbers are handed out again later, so a
    // holder must forget a reference once it has released it.
    const bool isFunction = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (isFunction) luaL_unref(L, -1, handler);
    lua_pop(L, 1);
}

bool LuaStack::pushFunctionByHandler(int handler) {
    lua_getfield(_state, LUA_REGISTRYINDEX, kHandlersKey);
    lua_rawgeti(_state, -1, handler);
    lua_remove(_state, -2);
    // The type alone decides nothing about a bad number: references are positive, and free slots
    // hold luaL_ref's own bookkeeping, so both the sign and the type are checked.
    if (handler > 0 && lua_isfunction(_state, -1)) return true;
    lua_pop(_state, 1);
    return false;
}

bool LuaStack::pushGlobalFunction(const char* name) {
    // Looked up in a protected call: scripts may guard their globals with a metatable that raises.
    lua_pushcfunction(_state, getGlobal);
    lua_pushstring(_state, name);
    if (lua_pcall(_state, 1, 1, 0) != 0) {
        log("[LUA ERROR] %s", errorText(_state, -1));
    } else if (lua_isfunction(_state, -1)) {
        return true;
    }
    // Reached both when the lookup raised and when the global is no function; in either case one
    // value, the error or the global, is on top and is popped.
    log("[LUA ERROR] name '%s' does not represent a Lua function", name);
    lua_pop(_state, 1);
    return false;
}

// Consumes the function and its arguments whatever happens. `status`, when not null, receives 0 or
// Lua's error code, which tells a failure from a script that returned 0.
int LuaStack::call(int numArgs, int* status) {
    lua_State* L = _state;
    // With 5 values on the stack and 2 arguments, the function is at 3. Fewer values than
    // `numArgs` claims make this less than 1, and the whole stack is then cleared.
    const int funcIndex = lua_gettop(L) - numArgs;
    if (funcIndex < 1 || !lua_isfunction(L, funcIndex)) {
        log("[LUA ERROR] value at stack [%d] is not a function", -(numArgs + 1));
        lua_settop(L, funcIndex > 0 ? funcIndex - 1 : 0);
        if (status) *status = LUA_ERRRUN;
        return 0;
    }
    // The depth is the native stack's, so it is counted per thread over every state.
    thread_local int t_nesting = 0;
    if (t_nesting >= kMaxCallNesting) {
        // In place of the function, one that raises the error: it is reported like any other.
        lua_settop(L, funcIndex - 1);
        lua_pushcfunction(L, nestingTooDeep);
        numArgs = 0;
    }
    // Undoes the count on every way out of this function. Script errors stop at the lua_pcall
    // below, so they do not jump past this destructor.
    struct Nesting {
        int& depth;
        ~Nesting() { --depth; }
    } nesting{++t_nesting};
    lua_pushcfunction(L, traceback);
    // In the example the traceback takes slot 3 and the function moves to 4. Results replace the
    // function and its arguments, so the first one is at 4, funcIndex + 1, and settop(2) at the
    // end clears traceback and results together.
    lua_insert(L, funcIndex);  // traceback, function, args
    const int err = lua_pcall(L, numArgs, LUA_MULTRET, funcIndex);
    int result = 0;
    if (err != 0) {
        log("[LUA ERROR] %s", errorText(L, -1));
    } else if (lua_gettop(L) > funcIndex) {
        result = firstResultAsInt(L, funcIndex + 1);
    }
    lua_settop(L, funcIndex - 1);
    if (status) *status = err;
    return result;
}

int LuaStack::executeFunction(int numArgs) {
    return call(numArgs, nullptr);
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs) {
    if (!pushFunctionByHandler(handler)) {
        log("[LUA ERROR] function refid '%d' does not reference a Lua function", handler);
        // The arguments are dropped here because call(), which normally consumes them, is not
        // reached.
        lua_pop(_state, numArgs);
        return 0;
    }
    // The function was pushed last but must lie below its arguments: with 2 of them, inserting at
    // -3 turns a, b, f into f, a, b.
    lua_insert(_state, -(numArgs + 1));
    return call(numArgs, nullptr);
}

int LuaStack::executeGlobalFunction(const char* name, int numArgs) {
    if (!pushGlobalFunction(name)) {
        lua_pop(_state, numArgs);
        return 0;
    }
    lua_insert(_state, -(numArgs + 1));
    return call(numArgs, nullptr);
}

int LuaStack::load(const char* buffer, size_t size, const std::string& chunkName) {
    const int err = luaL_loadbuffer(_state, buffer, size, chunkName.c_str());
    if (err != 0) {
        log("[LUA ERROR] %s", lua_tostring(_state, -1));
        lua_pop(_state, 1);
    }
    return err;
}

int LuaStack::executeString(const char* code) {
    const std::string text = code ? code : "";
    // The "=" makes Lua show the rest of the chunk name as it stands. A compile error returns its
    // own status and nothing is run.
    if (int err = load(text.data(), text.size(), "=[string]")) return err;
    int status = 0;
    call(0, &status);
    return status;
}

int LuaStack::executeScriptFile(const char* filename) {
    const std::string name = filename ? filename : "";
    FileUtils* fu = FileUtils::getInstance();
    const std::string full = fu->fullPathForFilename(name);
    if (full.empty()) {
        log("[LUA ERROR] can not find script file '%s'", name.c_str());
        return LUA_ERRFILE;
    }
    // Noted before loading, once per name, so a file that fails to compile or raises can still be
    // run again by rerunScriptFile after it is edited.
    if (std::find(_ranFiles.begin(), _ranFiles.end(), name) == _ranFiles.end()) _ranFiles.push_back(name);
    const std::string code = fu->getStringFromFile(full);
    if (int err = load(code.data(), code.size(), "@" + name)) return err;
    int status = 0;
    call(0, &status);
    return status;
}

// Works in two passes, first modules and then files run directly; a file loaded both ways runs in
// both. Names are compared by the path they resolve to now, so several module names for one file
// each reload.
LuaStack::Rerun LuaStack::rerunScriptFile(const std::string& fullPath) {
    FileUtils* fu = FileUtils::getInstance();
    auto isThisFile = [&](const std::string& name) { return fu->fullPathForFilename(name) == fullPath; };
    lua_State* L = _state;
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    const int loaded = lua_gettop(L);
    // Names are gathered first and required afterwards, because require adds keys to
    // package.loaded, which must not happen during a lua_next walk.
    std::vector<std::string> modules;
    for (lua_pushnil(L); lua_next(L, loaded) != 0; lua_pop(L, 1)) {
        // Numeric keys are skipped before lua_tostring, which would turn the key into a string in
        // place and confuse lua_next.
        if (lua_type(L, -2) != LUA_TSTRING) continue;
        std::string name = lua_tostring(L, -2);
        if (isThisFile(moduleFileName(name))) modules.push_back(std::move(name));
    }
    bool ran = false, failed = false;
    for (const std::string& name : modules) {
        ran = true;
        lua_getfield(L, loaded, name.c_str());  // the old value, back in place if the new code fails
        // With the entry set to nil, require loads the file anew instead of returning the cached
        // value.
        lua_pushnil(L);
        lua_setfield(L, loaded, name.c_str());
        lua_getglobal(L, "require");
        lua_pushstring(L, name.c_str());
        int status = 0;
        call(1, &status);
        if (status != 0) {
            // call() has removed its own values, so the old value is on top again; setfield puts
            // it back and pops it, while the success branch just pops it.
            lua_setfield(L, loaded, name.c_str());
            failed = true;
        } else {
            lua_pop(L, 1);
        }
    }
    lua_settop(L, loaded - 2);
    // A copy, because the scripts run in the loop may call executeScriptFile themselves and so
    // grow _ranFiles while it is being walked.
    const std::vector<std::string> ranFiles = _ranFiles;
    for (const std::string& file : ranFiles) {
        if (!isThisFile(file)) continue;
        ran = true;
        if (executeScriptFile(file.c_str()) != 0) failed = true;
    }
    // One failure outweighs any number of successful runs.
    return failed ? Rerun::Failed : ran ? Rerun::Done : Rerun::NotLoaded;
}

void LuaStack::clean() {
    lua_settop(_state, 0);
}

int LuaStack::getTop() const {
    return lua_gettop(_state);
}

void LuaStack::collectGarbage() {
    lua_gc(_state, LUA_GCCOLLECT, 0);
}

int LuaStack::getMemoryKB() const {
    return lua_gc(_state, LUA_GCCOUNT, 0);
}

}  // namespace engine

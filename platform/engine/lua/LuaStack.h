#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/lua/Lua.h"

namespace engine {

class Ref;

// Owns one script state and is the native side's way into it: values pushed here become the arguments
// of the next call. Every call runs protected: an error inside a script is logged with its traceback,
// the call yields 0 and the stack is left as it was before the arguments were pushed.
class LuaStack {
public:
    // How deep calls into scripts may nest (a handler that dispatches its own event, calls that call
    // back): a call past it runs no script and fails as a script error raised where it was asked for,
    // so no script can exhaust the native stack.
    static constexpr int kMaxCallNesting = 200;

    LuaStack();
    ~LuaStack();
    LuaStack(const LuaStack&) = delete;
    LuaStack& operator=(const LuaStack&) = delete;

    lua_State* getLuaState() const { return _state; }

    void pushInt(int value);
    void pushLong(long value);
    void pushFloat(float value);
    void pushNumber(double value);
    void pushBoolean(bool value);
    void pushString(const char* value);
    void pushString(const std::string& value);
    void pushNil();
    void pushIntArray(const std::vector<int>& values);
    // The object's one script object (made on first push), typed as its most derived bound class;
    // `type` is used when no bound class fits. A null object pushes nil.
    void pushObject(Ref* obj, const char* type);

    // Calls the function below the `numArgs` topmost values. Returns its first result as an int
    // (a boolean as 0 or 1), 0 when it fails or returns anything else.
    int executeFunction(int numArgs);
    // Calls the function a handler reference stands for with the `numArgs` topmost values; a reference
    // that stands for no function is logged and yields 0.
    int executeFunctionByHandler(int handler, int numArgs);
    // Calls the global function `name` with the `numArgs` topmost values; a missing one is logged.
    int executeGlobalFunction(const char* name, int numArgs);
    int executeString(const char* code);
    // Runs a script file found through the search paths. 0 when it ran; the runtime's error status
    // (logged) when it is missing, does not compile or raises.
    int executeScriptFile(const char* filename);

    enum class Rerun { NotLoaded, Done, Failed };
    // Live reload of the script file at `fullPath`: every module it is the file of is dropped from
    // package.loaded and required again (on an error its old value is put back, so the old code
    // stays), and a file executeScriptFile ran runs again. Globals are kept. NotLoaded when nothing
    // had loaded the file; Failed when any run of it failed (logged as a script error).
    Rerun rerunScriptFile(const std::string& fullPath);

    // Pushes the global `name` when it is a function; otherwise logs, leaves the stack as it was and
    // returns false.
    bool pushGlobalFunction(const char* name);
    bool pushFunctionByHandler(int handler);
    // Stores the function at `index` and returns its handler reference (positive).
    int retainFunction(int index);
    void releaseFunction(int handler);

    void clean();  // empties the stack
    int getTop() const;
    void collectGarbage();
    int getMemoryKB() const;  // the state's memory in kilobytes

    // The stack of a state made by LuaStack (null for any other state).
    static LuaStack* fromState(lua_State* L);
    // Forgets the script object of a native object that is going away: the script object stays, but
    // any use of it now reports "invalid 'cobj'".
    void removeObject(Ref* obj);

    // Expires when the stack goes away: callbacks that may outlive it hold this and check it first.
    std::weak_ptr<void> lifetime() const { return _alive; }

    // Helpers usable with any state opened by LuaStack.
    static int retainFunction(lua_State* L, int index);
    static void releaseFunction(lua_State* L, int handler);
    static void pushObject(lua_State* L, Ref* obj, const char* type);
    // A script's retain() and release(): a script owns only what it retained itself, so its release()
    // undoes one of its own retains and is refused (false, nothing released) when it made none.
    static void scriptRetain(lua_State* L, Ref* obj);
    static bool scriptRelease(lua_State* L, Ref* obj);

private:
    void openLibraries();
    // Loads a chunk; on failure logs it and returns the status with nothing left on the stack.
    int load(const char* buffer, size_t size, const std::string& chunkName);
    int call(int numArgs, int* status);

    lua_State* _state = nullptr;
    std::vector<std::string> _ranFiles;  // names given to executeScriptFile, for rerunScriptFile
    std::shared_ptr<void> _alive = std::make_shared<char>();
};

}  // namespace engine

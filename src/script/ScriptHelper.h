#pragma once

#include <cstdint>
#include <string>

namespace engine {
class LuaEngine;
class Ref;
class Widget;
}  // namespace engine
class ExtraParams;

// Installs the engine's Lua engine as the active script engine and appends the script folders to the
// search paths: the update download directory's "script" folder, then the packaged "script".
void initScriptEngine(engine::LuaEngine* engine);

// The native side's one way into the scripts: runs script files and calls global functions or the
// functions scripts handed over as handler references. Objects are handed over by reference, never
// copied: the script sees the caller's object for the duration of the call.
class ScriptHelper {
public:
    // Starts the script layer on first use (search paths, the four binding groups), then runs the file.
    // Returns the engine's result of running it (0 when it ran). Defined with the bindings it registers
    // (script/bindings), as are isStarted and reset.
    static int startScriptEngine(const char* file);

    // The global functions a game defines for native code to call: a panel's guide shows, with the
    // panel and the guide's text; it hides, with the panel and its name. The lint configuration
    // lists them as the game's own.
    static constexpr const char* kGuideShowFunction = "onGuideShow";
    static constexpr const char* kGuideHideFunction = "onGuideHide";

    // The named global function with the bag; -1 (and a log line) when there is no such function.
    static int executeGlobalFunc(const char* name, ExtraParams& params);
    // The named global function with the controller (as `typeName`) and the text.
    static int executeGlobalFunc(const char* name, engine::Ref* controller, const char* text,
                                 const char* typeName);

    // The function of a handler reference, with the arguments in this order. The result is the
    // function's first result as an int, 0 when the call fails.
    static int executeFunc(int handler, ExtraParams& params);
    static int executeFunc(int handler, int value, ExtraParams& params);
    static int executeFunc(int handler, engine::Widget* widget, int value);
    // One object (a message, a controller), seen by the script as its most derived bound class.
    static int executeFunc(int handler, engine::Ref* object);
    // One object, seen by the script as `typeName` (or its most derived bound class).
    static int executeFunc(int handler, engine::Ref* object, const char* typeName);
    static int executeFunc(int handler, const std::string& first, const std::string& second);
    static int executeFunc(int handler, const std::string& text, int value);
    static int executeFunc(int handler, const std::string& text, int32_t first, int32_t second);

    // A full collection; the change of the state's memory in kilobytes (negative: memory freed).
    static int gc();

    static bool isStarted();
    // Forgets the started flag (tests that make a fresh engine).
    static void reset();
};

/*
 * Hands the constants and the class tables defined across this folder to the engine, in four
 * groups. startScriptEngine calls them in the header's order on its first run and ignores their
 * results. The two manual groups add the constants of their half before their classes; the other
 * two add classes only. A table that is defined but put in no list here still links, yet these
 * groups do not register it.
 */
#include "script/bindings/Bindings.h"

using engine::lua::registerClasses;
using engine::lua::registerFunctions;

// A const object at namespace scope is private to its file unless declared extern. These tables
// are declared here and not in the header, so the defining file needs its own extern, or the lists
// below fail to link.
extern const LuaClass kTcpHelperClass;  // net.cpp
extern const LuaClass kScriptPacketFactoryClass;

// scene.cpp
extern const LuaClass kSceneManagerClass;
extern const LuaClass kWidgetControllerClass;
extern const LuaClass kTabWidgetControllerClass;
extern const LuaClass kCheckTabWidgetControllerClass;
extern const LuaClass kScriptWidgetClass;
extern const LuaClass kTabScriptWidgetClass;
extern const LuaClass kCheckTabScriptWidgetClass;
extern const LuaClass kAmf3ObjectClass;  // message.cpp
extern const LuaClass kAmf3UtilsClass;
extern const LuaClass kLoginManagerClass;  // login.cpp
// ui.cpp
extern const LuaClass kCoverflowClass;
extern const LuaClass kCustomScrollViewClass;
extern const LuaClass kCustomButtonClass;
extern const LuaClass kFixedPriorityButtonClass;
extern const LuaClass kCustomRichTextClass;
extern const LuaClass kProgressToActionClass;
extern const LuaClass kShaderManagerClass;
extern const LuaClass kAnimationHelperClass;

// Which class sits in which group. The group names the bindings ("lua_framework_…", "lua_game_…").
namespace {
constexpr const char* kFramework = "lua_framework_";
constexpr const char* kGame = "lua_game_";
}  // namespace

// device.cpp
extern const LuaClass kAlarmManagerClass;
extern const LuaClass kWebViewClass;
extern const LuaClass kNoticeHelperClass;
extern const LuaClass kShareManagerClass;

int register_all_framework_manual(lua_State* L) {
    // The name must match an existing constant group; for an unknown one registerConstantGroup
    // adds nothing and reports nothing.
    registerConstantGroup(L, "framework");
    registerClasses(L, kFramework,
                    {
                        &kExtraParamsClass,
                        &kSystemManagerClass,
                        &kLocaleStringManagerClass,
                        &kStringHelperClass,
                        &kTcpHelperClass,
                        &kScriptPacketFactoryClass,
                    });
    // The list runs from base to derived: WidgetController comes before the two tab controllers
    // that inherit from it.
    registerClasses(L, kFramework,
                    {
                        &kSceneManagerClass,
                        &kWidgetControllerClass,
                        &kTabWidgetControllerClass,
                        &kCheckTabWidgetControllerClass,
                        &kScriptWidgetClass,
                        &kTabScriptWidgetClass,
                        &kCheckTabScriptWidgetClass,
                    });
    registerClasses(L, kFramework, {&kAmf3ObjectClass, &kAmf3UtilsClass, &kLoginManagerClass});
    registerClasses(L, kFramework, {&kSqliteDBClass, &kXmlNodeClass, &kXmlDocumentClass, &kXmlReaderClass});
    registerClasses(L, kFramework, {&kHttpHelperClass});
    registerClasses(L, kFramework, {&kCustomRichTextClass, &kAnimationHelperClass});
    registerClasses(L, kFramework, {&kWebViewClass, &kNoticeHelperClass, &kShareManagerClass});
    return 1;
}

int register_all_game_manual(lua_State* L) {
    registerConstantGroup(L, "game");
    registerClasses(L, kGame,
                    {
                        &kFormationManagerClass,
                        &kFormationClass,
                    });
    // A plain function goes through registerFunctions and becomes a global of its own, not a
    // member of a class table.
    registerFunctions(L, kGame, {&kGetHashValueFunction});
    return 1;
}

// Uses the same prefix as the manual framework group, so moving a class between the two changes
// when it is registered, not how its bindings are named.
int register_all_framework(lua_State* L) {
    registerClasses(L, kFramework,
                    {
                        &kCalendarClass,
                    });
    registerClasses(L, kFramework, {&kUpgradeManagerClass});
    registerClasses(L, kFramework, {&kAlarmManagerClass});
    registerClasses(L, kFramework,
                    {&kProgressToActionClass, &kCustomScrollViewClass, &kCoverflowClass, &kShaderManagerClass,
                     &kCustomButtonClass, &kFixedPriorityButtonClass});
    return 1;
}

// Runs last, when the classes of the other three groups have been registered.
int register_all_game(lua_State* L) {
    registerClasses(L, kGame,
                    {
                        &kPlayerClass,
                    });
    return 1;
}

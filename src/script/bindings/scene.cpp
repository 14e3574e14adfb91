/*
 * Binds the scene manager, the panel controllers and the script-driven panels. Wrappers turn Lua
 * functions into Handler objects, with optional ones becoming empty handlers, and pass them to the
 * static register functions or to registerScriptEvent. Events carry a numeric code and, in one
 * form, a bag of parameters. The tables mirror the class hierarchy by naming a base, so a derived
 * table lists just what it adds, and the list at the end keeps a base ahead of the classes built
 * on it.
 */
#include <optional>

#include "engine/actions/Action.h"
#include "engine/lua/Handler.h"
#include "engine/studio/ActionManagerEx.h"
#include "engine/ui/Widget.h"
#include "scene/SceneManager.h"
#include "scene/ScriptWidget.h"
#include "scene/TabWidgetController.h"
#include "scene/WidgetController.h"
#include "script/bindings/Bindings.h"

using namespace engine::lua;

namespace {

using Fn = std::optional<LuaFunction>;

// A function the script left out is no handler.
Handler handlerOf(lua_State* L, const Fn& fn) {
    // The empty Handler keeps its place in the argument list, so leaving out unload does not shift
    // showHide into its position.
    return fn ? Handler(L, *fn) : Handler();
}

// The Lua state is needed only to build the Handler; scripts pass the event and the function.
void registerEvent(SceneManager* m, lua_State* L, EventType code, LuaFunction fn) {
    m->registerScriptEvent(code, Handler(L, fn));
}
// A member pointer would not give this form: one to an overloaded name is ambiguous, and one to a
// method with a default argument still asks for the bag.
void dispatchEvent(SceneManager* m, EventType code) {
    m->dispatchEvent(code);
}
// The script keeps its bag: handlers get copies.
void dispatchEventWithBag(SceneManager* m, EventType code, ExtraParams* bag) {
    // The bag is dereferenced here, so this form needs a real one; an event without parameters
    // goes through dispatchEvent.
    m->dispatchEvent(code, *bag);
}

// The form without a callback, kept as a named function so the table can list it beside the one
// with a callback.
engine::ActionObject* playUIAnimation(WidgetController* c, const char* action) {
    return c->playUIAnimation(action);
}
// The callback must be an action; any other object is ignored.
engine::ActionObject* playUIAnimationWithCallback(WidgetController* c, const char* action,
                                                  engine::Ref* callback) {
    // The cast gives null both for a null object and for one that is not a FiniteTimeAction. The
    // animation is requested either way, then with a null callback.
    return c->playUIAnimation(action, dynamic_cast<engine::FiniteTimeAction*>(callback));
}

// Handlers are taken by position: load, unload, show/hide. A script that passes nil for unload and
// a function for show/hide gets an empty handler in the second place and its own function in the
// third.
ScriptWidget* registerWidget(lua_State* L, const char* folder, const char* file, EventType show,
                             EventType hide, Fn load, Fn unload, Fn showHide) {
    return ScriptWidget::registerWidget(folder, file, show, hide, handlerOf(L, load), handlerOf(L, unload),
                                        handlerOf(L, showHide));
}

// Takes the same leading arguments as registerWidget and appends the tab handler, so a script can
// move from a plain panel to a tabbed one by adding one function.
TabScriptWidget* registerTabWidget(lua_State* L, const char* folder, const char* file, EventType show,
                                   EventType hide, Fn load, Fn unload, Fn showHide, Fn tab) {
    return TabScriptWidget::registerTabWidget(folder, file, show, hide, handlerOf(L, load),
                                              handlerOf(L, unload), handlerOf(L, showHide),
                                              handlerOf(L, tab));
}

// Appends a check handler after the tab handler. The order here must match the one the script
// uses, since all five functions have the same type and a swap would still compile.
CheckTabScriptWidget* registerCheckTabWidget(lua_State* L, const char* folder, const char* file,
                                             EventType show, EventType hide, Fn load, Fn unload, Fn showHide,
                                             Fn tab, Fn check) {
    return CheckTabScriptWidget::registerCheckTabWidget(folder, file, show, hide, handlerOf(L, load),
                                                        handlerOf(L, unload), handlerOf(L, showHide),
                                                        handlerOf(L, tab), handlerOf(L, check));
}

// A template because the tabbed script panels do not derive from ScriptWidget in the tables: their
// bases are TabWidgetController and CheckTabWidgetController, so each table needs its own
// instance.
template <class W>
void registerPanelEvent(W* w, lua_State* L, EventType code, LuaFunction fn, bool onlyWhenLoaded) {
    w->registerScriptEvent(code, Handler(L, fn), onlyWhenLoaded);
}

// Shared by the registerEvent entries of the three script panel tables, so a change of wording
// shows up in all of them.
constexpr const char* kRegisterEventNote =
    "(event, function, only while loaded): the function gets the event's bag; with the flag true, only "
    "while the panel is loaded";
// Written out for ScriptWidget only; the tabbed tables refer to it and describe just their extra
// handlers.
constexpr const char* kRegisterWidgetNote =
    "(layout folder, layout file, show event, hide event, load, unload, show/hide handlers): load and "
    "unload get a bag, show/hide gets WIDGET_STATUS_SHOW or _HIDE and a bag; a missing function is no "
    "handler";

// The short form counts as "only while loaded".
void registerPanelEventWhileLoaded(ScriptWidget* w, lua_State* L, EventType code, LuaFunction fn) {
    // Equal to calling the long form with true. It is listed only for ScriptWidget; the tabbed
    // panels take the flag as a required argument.
    w->registerScriptEvent(code, Handler(L, fn), true);
}

}  // namespace

// Scripts get the manager from getInstance and call the rest on it. The two dispatchEvent wrappers
// share one script name and differ in whether a bag is passed.
const LuaClass kSceneManagerClass = luaClass<SceneManager>(
    "SceneManager", "engine.Ref",
    doc("Scenes and the event channel: showing a scene, registering for and dispatching events."),
    {
        {"getInstance", classFn(&SceneManager::getInstance)},
        {"init", &SceneManager::init},
        {"destroy", &SceneManager::destroy},
        {"showScene", &SceneManager::showScene},
        {"pushScene", &SceneManager::pushScene},
        {"popScene", &SceneManager::popScene},
        {"findWidgetController", &SceneManager::findWidgetController},
        {"getFirstScene", &SceneManager::getFirstScene},
        {"setFirstScene", &SceneManager::setFirstScene},
        {"getPreloads", &SceneManager::getPreloads},
        {"registerEvent", native("registerScriptEvent"), registerEvent, callback("bag: ExtraParams"),
         doc("the function gets its own copy of each dispatched bag")},
        {"dispatchEvent", dispatchEvent, dispatchEventWithBag, doc("the handlers get copies of the bag")},
    });

// The table the other panel tables build on, directly or through a tab controller. Its two
// playUIAnimation forms differ by the extra callback argument.
const LuaClass kWidgetControllerClass = luaClass<WidgetController>(
    "WidgetController", "engine.Ref",
    doc("A panel: its layout, its widgets by name, its animations and events."),
    {
        {"getName", &WidgetController::getName},
        {"playUIAnimation", playUIAnimation, playUIAnimationWithCallback},
        {"findWidget", &WidgetController::findWidget},
        {"getUIWidget", &WidgetController::getUIWidget},
        {"setAutoRelease", native("setisAutoRelease"), &WidgetController::setisAutoRelease},
        {"releaseResources", &WidgetController::releaseResources},
    });

// Names WidgetController as its base, so only the tab functions appear here.
const LuaClass kTabWidgetControllerClass = luaClass<TabWidgetController>(
    "TabWidgetController", "WidgetController", doc("A panel with tabs, one shown at a time."),
    {
        {"getCurrentTabIndex", &TabWidgetController::getCurrentTabIndex},
        {"showTab", &TabWidgetController::showTab},
    });

// With any number of tabs selected there is no single current one, and so no getCurrentTabIndex as
// in the table above.
const LuaClass kCheckTabWidgetControllerClass = luaClass<CheckTabWidgetController>(
    "CheckTabWidgetController", "WidgetController", doc("A panel with check tabs, any number selected."),
    {
        {"showTab", &CheckTabWidgetController::showTab},
    });

// registerWidget is a class function that returns the panel it registered; registerEvent is then
// called on that panel. registerEvent comes in two forms, with and without the flag.
const LuaClass kScriptWidgetClass = luaClass<ScriptWidget>(
    "ScriptWidget", "WidgetController",
    doc("A panel whose load, unload and show/hide are script functions (registerWidget)."),
    {
        {"registerEvent", native("registerScriptEvent"), registerPanelEventWhileLoaded,
         registerPanelEvent<ScriptWidget>, callback("bag: ExtraParams"), doc(kRegisterEventNote)},
        {"registerWidget", classFn(registerWidget), callback("bag: ExtraParams"),
         callback("bag: ExtraParams"), callback("status: integer, bag: ExtraParams"),
         doc(kRegisterWidgetNote)},
    });

// Scripts use the name registerWidget on this class too, but it leads to registerTabWidget, which
// takes one more function and returns a TabScriptWidget.
const LuaClass kTabScriptWidgetClass = luaClass<TabScriptWidget>(
    "TabScriptWidget", "TabWidgetController", doc("A script panel with tabs (registerTabWidget)."),
    {
        {"registerEvent", native("registerScriptEvent"), registerPanelEvent<TabScriptWidget>,
         callback("bag: ExtraParams"), doc(kRegisterEventNote)},
        {"registerWidget", native("registerTabWidget"), classFn(registerTabWidget),
         callback("bag: ExtraParams"), callback("bag: ExtraParams"),
         callback("status: integer, bag: ExtraParams"),
         doc("as ScriptWidget's, then the tab handler (status and a bag)")},
    });

// The same pattern with registerCheckTabWidget behind the shared name, taking two functions more
// than ScriptWidget's.
const LuaClass kCheckTabScriptWidgetClass = luaClass<CheckTabScriptWidget>(
    "CheckTabScriptWidget", "CheckTabWidgetController",
    doc("A script panel with check tabs (registerCheckTabWidget)."),
    {
        {"registerEvent", native("registerScriptEvent"), registerPanelEvent<CheckTabScriptWidget>,
         callback("bag: ExtraParams"), doc(kRegisterEventNote)},
        {"registerWidget", native("registerCheckTabWidget"), classFn(registerCheckTabWidget),
         callback("bag: ExtraParams"), callback("bag: ExtraParams"),
         callback("status: integer, bag: ExtraParams"),
         doc("as ScriptWidget's, then the tab and check handlers (status and a bag holding \"index\")")},
    });

// A class whose base is also in this list comes after it: WidgetController before ScriptWidget,
// and CheckTabWidgetController before CheckTabScriptWidget. Keep that order when adding one.
const BindingList kSceneBindings = {
    {BindingGroup::FrameworkManual, kSceneManagerClass},
    {BindingGroup::FrameworkManual, kWidgetControllerClass},
    {BindingGroup::FrameworkManual, kTabWidgetControllerClass},
    {BindingGroup::FrameworkManual, kCheckTabWidgetControllerClass},
    {BindingGroup::FrameworkManual, kScriptWidgetClass},
    {BindingGroup::FrameworkManual, kTabScriptWidgetClass},
    {BindingGroup::FrameworkManual, kCheckTabScriptWidgetClass},
};

/*
 * Declares panels whose behaviour lives in Lua, on top of the plain, tabbed and check-tab
 * controllers. ScriptPanel is a template over that base, so one set of overrides turns load, show,
 * hide and unload into script calls for all three. A panel shown and then hidden on the running
 * scene goes through onLoad, onShow, onHide and onUnload, in that order. The concrete classes add
 * a type name for scripts and, where there are tabs, further handlers and the lookup of the tab
 * containers. The static register functions create the panels and fill in the handlers.
 */
#pragma once

#include <string>

#include "core/Constants.h"
#include "engine/lua/Handler.h"
#include "scene/SceneManager.h"
#include "scene/TabWidgetController.h"
#include "scene/WidgetController.h"

// The part the three script-driven panels share: every lifecycle step goes to the script's handlers
// (an empty one is none; the panel owns them), and the guide hears whenever the panel appears or
// disappears.
template <typename Base>
class ScriptPanel : public Base {
public:
    // The type name under which the panel reaches scripts.
    virtual const char* getScriptTypeName() const = 0;

    // load calls this once the root is set but before show gives it a parent, so the script can
    // already find widgets by name.
    void onLoad(ExtraParams params) override { call(_loadHandler, params); }
    // Called on the exit notification, before the root is forgotten, so the script can still reach
    // its widgets. A panel removed without that notification, such as one never on a running
    // scene, is dropped without this call.
    void onUnload() override {
        ExtraParams empty;
        call(_unloadHandler, empty);
    }
    // The guide is told first, then the script, with the panel already visible. Showing a panel
    // that is still loaded comes here again without another onLoad.
    void onShow(ExtraParams params) override {
        onGuideShow("");
        call(_showHideHandler, WIDGET_STATUS_SHOW, params);
    }
    // hide calls this before it unloads, so widgets can still be found. A scene change skips it
    // and goes straight to onUnload.
    void onHide() override {
        onGuideHide();
        ExtraParams empty;
        call(_showHideHandler, WIDGET_STATUS_HIDE, empty);
    }

    void onGuideShow(const std::string& text);
    void onGuideHide();
    // Lets the panel's script hear an event; with onlyWhenLoaded, only while the panel is loaded.
    void registerScriptEvent(EventType code, engine::lua::Handler handler, bool onlyWhenLoaded);

protected:
    // These helpers pass on the bag's address, so a script must not keep it: the bags handed in
    // are parameters or locals of the caller.
    static void call(const engine::lua::Handler& handler, ExtraParams& params);
    static void call(const engine::lua::Handler& handler, int status, ExtraParams& params);
    static void callWithIndex(const engine::lua::Handler& handler, int status, int index);

    // Creates the panel controller and binds its show and hide events.
    template <typename T>
    static T* registerPanel(const char* folder, const char* file, EventType showEvent, EventType hideEvent,
                            engine::lua::Handler loadHandler, engine::lua::Handler unloadHandler,
                            engine::lua::Handler showHideHandler);

    // The handlers are stored by registerPanel after the controller is built and stay empty until
    // then.
    engine::lua::Handler _loadHandler;
    engine::lua::Handler _unloadHandler;
    engine::lua::Handler _showHideHandler;
};

class ScriptWidget : public ScriptPanel<WidgetController> {
public:
    // Returns a pointer the scene manager owns, or null when folder and file give no layout name.
    static ScriptWidget* registerWidget(const char* folder, const char* file, EventType showEvent,
                                        EventType hideEvent, engine::lua::Handler loadHandler,
                                        engine::lua::Handler unloadHandler,
                                        engine::lua::Handler showHideHandler);
    const char* getScriptTypeName() const override { return "ScriptWidget"; }
};

class TabScriptWidget : public ScriptPanel<TabWidgetController> {
public:
    static TabScriptWidget* registerTabWidget(const char* folder, const char* file, EventType showEvent,
                                              EventType hideEvent, engine::lua::Handler loadHandler,
                                              engine::lua::Handler unloadHandler,
                                              engine::lua::Handler showHideHandler,
                                              engine::lua::Handler tabHandler);
    const char* getScriptTypeName() const override { return "TabScriptWidget"; }

    void onShowTab(int index) override;
    void onHideTab(int index) override;
    // A layout for this class has to name its tab containers tab_header and tab_content. Both
    // lookups give null while no panel is loaded.
    engine::Widget* getTabBarWidget() override { return findWidget("tab_header"); }
    engine::Widget* getTabContentWidget() override { return findWidget("tab_content"); }

private:
    engine::lua::Handler _tabHandler;
};

// Puts the tab's index into the bag for both handlers, where TabScriptWidget leaves the bag empty.
class CheckTabScriptWidget : public ScriptPanel<CheckTabWidgetController> {
public:
    static CheckTabScriptWidget* registerCheckTabWidget(const char* folder, const char* file,
                                                        EventType showEvent, EventType hideEvent,
                                                        engine::lua::Handler loadHandler,
                                                        engine::lua::Handler unloadHandler,
                                                        engine::lua::Handler showHideHandler,
                                                        engine::lua::Handler tabHandler,
                                                        engine::lua::Handler checkHandler);
    const char* getScriptTypeName() const override { return "CheckTabScriptWidget"; }

    void onShowTab(int index) override { callWithIndex(_tabHandler, WIDGET_STATUS_SHOW, index); }
    void onHideTab(int index) override { callWithIndex(_tabHandler, WIDGET_STATUS_HIDE, index); }
    // Checking reuses the show and hide statuses, so only the handler tells it from opening:
    // onCheckTab(1) calls _checkHandler with WIDGET_STATUS_SHOW and index = 1, and onShowTab(1)
    // calls _tabHandler with the same values.
    void onCheckTab(int index) override { callWithIndex(_checkHandler, WIDGET_STATUS_SHOW, index); }
    void onUncheckTab(int index) override { callWithIndex(_checkHandler, WIDGET_STATUS_HIDE, index); }
    engine::Widget* getTabBarWidget() override { return findWidget("tab_header"); }
    engine::Widget* getTabContentWidget() override { return findWidget("tab_content"); }

private:
    engine::lua::Handler _tabHandler;
    engine::lua::Handler _checkHandler;
};

/*
 * Connects panel controllers to script functions: a register call creates the controller, binds
 * its show and hide events and stores the script's handler references in it. Later the
 * controller's lifecycle and tab steps are passed on through call or callWithIndex, with a bag of
 * parameters and, where a handler serves two steps, a status. The guide goes a separate way,
 * through global script functions called by name.
 */
#include "scene/ScriptWidget.h"

#include "script/ScriptHelper.h"

template <typename Base>
void ScriptPanel<Base>::call(int handler, ExtraParams& params) {
    if (handler > 0) ScriptHelper::executeFunc(handler, params);
}

template <typename Base>
void ScriptPanel<Base>::call(int handler, int status, ExtraParams& params) {
    if (handler > 0) ScriptHelper::executeFunc(handler, status, params);
}

// Tab 2 reaches the script as a bag with "index" = 2; the bag is built only once a handler is
// known to exist.
template <typename Base>
void ScriptPanel<Base>::callWithIndex(int handler, int status, int index) {
    if (handler <= 0) return;
    ExtraParams params;
    params.setValue("index", static_cast<int32_t>(index));
    ScriptHelper::executeFunc(handler, status, params);
}

// The script gets the panel, the text and the type name, which is virtual and so names the
// concrete class. onGuideHide sends the panel's own name in the place of the text.
template <typename Base>
void ScriptPanel<Base>::onGuideShow(const std::string& text) {
    ScriptHelper::executeGlobalFunc("onGuideShow", this, text.c_str(), getScriptTypeName());
}

template <typename Base>
void ScriptPanel<Base>::onGuideHide() {
    ScriptHelper::executeGlobalFunc("onGuideHide", this, this->getName().c_str(), getScriptTypeName());
}

template <typename Base>
void ScriptPanel<Base>::registerScriptEvent(EventType code, int handler, bool onlyWhenLoaded) {
    this->registerEvent(code, [this, handler, onlyWhenLoaded](ExtraParams params) {
        // The loaded state is tested when the event arrives, not when it is registered, so one
        // registration serves every later load of the panel.
        if (!onlyWhenLoaded || this->getUIWidget()) ScriptHelper::executeFunc(handler, params);
    });
}

template <typename Base>
template <typename T>
T* ScriptPanel<Base>::registerPanel(const char* folder, const char* file, EventType showEvent,
                                    EventType hideEvent, int loadHandler, int unloadHandler,
                                    int showHideHandler) {
    T* controller = SceneManager::getInstance()->initWidgetController<T>(folder, file);
    if (!controller) return nullptr;
    controller->registerEvent(showEvent, [controller](ExtraParams params) { controller->show(params); });
    controller->registerEvent(hideEvent, [controller](ExtraParams params) { controller->hide(params); });
    ScriptPanel<Base>* panel = controller;
    // The controller is built without arguments, so its handler references arrive afterwards;
    // until then they are -1 and call nothing.
    panel->_loadHandler = loadHandler;
    panel->_unloadHandler = unloadHandler;
    panel->_showHideHandler = showHideHandler;
    return controller;
}

// The member bodies are visible only in this file, so each Base in use needs its line here.
// registerPanel is itself a template and is instantiated by the calls below, which must therefore
// stay in this file.
template class ScriptPanel<WidgetController>;
template class ScriptPanel<TabWidgetController>;
template class ScriptPanel<CheckTabWidgetController>;

ScriptWidget* ScriptWidget::registerWidget(const char* folder, const char* file, EventType showEvent,
                                           EventType hideEvent, int loadHandler, int unloadHandler,
                                           int showHideHandler) {
    return registerPanel<ScriptWidget>(folder, file, showEvent, hideEvent, loadHandler, unloadHandler,
                                       showHideHandler);
}

TabScriptWidget* TabScriptWidget::registerTabWidget(const char* folder, const char* file, EventType showEvent,
                                                    EventType hideEvent, int loadHandler, int unloadHandler,
                                                    int showHideHandler, int tabHandler) {
    auto* controller = registerPanel<TabScriptWidget>(folder, file, showEvent, hideEvent, loadHandler,
                                                      unloadHandler, showHideHandler);
    if (controller) controller->_tabHandler = tabHandler;
    return controller;
}

// A tab panel's script asks getCurrentTabIndex() which tab changed; its bag stays empty.
void TabScriptWidget::onShowTab(int) {
    ExtraParams empty;
    call(_tabHandler, WIDGET_STATUS_SHOW, empty);
}

// showTab changes the index between the two notices: going from tab 0 to 2, the script hears hide
// while 0 is current and show while 2 is.
void TabScriptWidget::onHideTab(int) {
    ExtraParams empty;
    call(_tabHandler, WIDGET_STATUS_HIDE, empty);
}

CheckTabScriptWidget* CheckTabScriptWidget::registerCheckTabWidget(const char* folder, const char* file,
                                                                   EventType showEvent, EventType hideEvent,
                                                                   int loadHandler, int unloadHandler,
                                                                   int showHideHandler, int tabHandler,
                                                                   int checkHandler) {
    auto* controller = registerPanel<CheckTabScriptWidget>(folder, file, showEvent, hideEvent, loadHandler,
                                                           unloadHandler, showHideHandler);
    if (controller) {
        controller->_tabHandler = tabHandler;
        controller->_checkHandler = checkHandler;
    }
    return controller;
}

/*
 * Builds script-driven panels and carries their lifecycle, tab and guide calls into Lua. Each
 * register function goes through registerPanel, which has the scene manager create the controller,
 * binds its show and hide events, then stores the script handlers. A dispatched show event
 * therefore runs the controller's show, which calls back into the ScriptPanel overrides, and those
 * reach the handlers through the call helpers here. The guide goes another way, by global script
 * functions looked up by name at each call.
 */
#include "scene/ScriptWidget.h"

#include <memory>
#include <utility>

#include "script/ScriptHelper.h"

using engine::lua::Handler;

template <typename Base>
void ScriptPanel<Base>::call(const Handler& handler, ExtraParams& params) {
    handler.call(&params);
}

template <typename Base>
void ScriptPanel<Base>::call(const Handler& handler, int status, ExtraParams& params) {
    handler.call(status, &params);
}

template <typename Base>
void ScriptPanel<Base>::callWithIndex(const Handler& handler, int status, int index) {
    // Leaves before a bag is built when the script gave no handler. Otherwise a call with index 2
    // reaches the script as the status and a bag holding index = 2.
    if (!handler) return;
    ExtraParams params;
    params.setValue("index", static_cast<int32_t>(index));
    handler.call(status, &params);
}

template <typename Base>
void ScriptPanel<Base>::onGuideShow(const std::string& text) {
    ScriptHelper::executeGlobalFunc(ScriptHelper::kGuideShowFunction, this, text.c_str(),
                                    getScriptTypeName());
}

template <typename Base>
void ScriptPanel<Base>::onGuideHide() {
    // The guide gets the panel's name here, where onGuideShow passes its text. getName returns a
    // temporary string that lives until the call has returned, so the c_str pointer stays valid
    // throughout.
    ScriptHelper::executeGlobalFunc(ScriptHelper::kGuideHideFunction, this, this->getName().c_str(),
                                    getScriptTypeName());
}

template <typename Base>
void ScriptPanel<Base>::registerScriptEvent(EventType code, Handler handler, bool onlyWhenLoaded) {
    // Copies of the event lambda share one Handler through this pointer, and the last copy to go
    // frees it. The bare this relies on registerEvent, which hands the controller's lifetime token
    // over with the lambda.
    auto shared = std::make_shared<const Handler>(std::move(handler));
    this->registerEvent(code, [this, shared, onlyWhenLoaded](ExtraParams params) {
        // The root widget is set before onLoad and dropped after onUnload, so events raised inside
        // those two handlers still get through.
        if (!onlyWhenLoaded || this->getUIWidget()) shared->call(&params);
    });
}

template <typename Base>
template <typename T>
T* ScriptPanel<Base>::registerPanel(const char* folder, const char* file, EventType showEvent,
                                    EventType hideEvent, Handler loadHandler, Handler unloadHandler,
                                    Handler showHideHandler) {
    // Null when folder and file make no layout name; the handlers passed in are then dropped with
    // the parameters.
    T* controller = SceneManager::getInstance()->initWidgetController<T>(folder, file);
    if (!controller) return nullptr;
    // Both lambdas hold a raw pointer, so they must be registered through the controller itself:
    // that ties them to its lifetime token, and silence() cuts them off when a reload replaces the
    // panel.
    controller->registerEvent(showEvent, [controller](ExtraParams params) { controller->show(params); });
    controller->registerEvent(hideEvent, [controller](ExtraParams params) { controller->hide(params); });
    ScriptPanel<Base>* panel = controller;
    panel->_loadHandler = std::move(loadHandler);
    panel->_unloadHandler = std::move(unloadHandler);
    panel->_showHideHandler = std::move(showHideHandler);
    return controller;
}

// The member bodies live in this file, so each base a panel uses has to be instantiated here or
// its users fail to link. registerPanel is a member template that these lines do not cover; the
// register functions below instantiate it by calling it.
template class ScriptPanel<WidgetController>;
template class ScriptPanel<TabWidgetController>;
template class ScriptPanel<CheckTabWidgetController>;

ScriptWidget* ScriptWidget::registerWidget(const char* folder, const char* file, EventType showEvent,
                                           EventType hideEvent, Handler loadHandler, Handler unloadHandler,
                                           Handler showHideHandler) {
    return registerPanel<ScriptWidget>(folder, file, showEvent, hideEvent, std::move(loadHandler),
                                       std::move(unloadHandler), std::move(showHideHandler));
}

TabScriptWidget* TabScriptWidget::registerTabWidget(const char* folder, const char* file, EventType showEvent,
                                                    EventType hideEvent, Handler loadHandler,
                                                    Handler unloadHandler, Handler showHideHandler,
                                                    Handler tabHandler) {
    auto* controller =
        registerPanel<TabScriptWidget>(folder, file, showEvent, hideEvent, std::move(loadHandler),
                                       std::move(unloadHandler), std::move(showHideHandler));
    if (controller) controller->_tabHandler = std::move(tabHandler);
    return controller;
}

// A tab panel's script asks getCurrentTabIndex() which tab changed; its bag stays empty.
void TabScriptWidget::onShowTab(int) {
    ExtraParams empty;
    call(_tabHandler, WIDGET_STATUS_SHOW, empty);
}

// One handler hears both directions and tells them apart by the status alone.
void TabScriptWidget::onHideTab(int) {
    ExtraParams empty;
    call(_tabHandler, WIDGET_STATUS_HIDE, empty);
}

CheckTabScriptWidget* CheckTabScriptWidget::registerCheckTabWidget(const char* folder, const char* file,
                                                                   EventType showEvent, EventType hideEvent,
                                                                   Handler loadHandler, Handler unloadHandler,
                                                                   Handler showHideHandler,
                                                                   Handler tabHandler, Handler checkHandler) {
    auto* controller =
        registerPanel<CheckTabScriptWidget>(folder, file, showEvent, hideEvent, std::move(loadHandler),
                                            std::move(unloadHandler), std::move(showHideHandler));
    if (controller) {
        controller->_tabHandler = std::move(tabHandler);
        controller->_checkHandler = std::move(checkHandler);
    }
    return controller;
}

/*
 * Packs the title, text, style and answer event into one EVENT_SHOW_MESSAGEBOX_WIDGET event; style
 * and callbackEvent travel as int32_t, so the receiver sees the answer event as a plain number.
 */
#include "scene/MessageBoxWidget.h"

#include "core/ExtraParams.h"
#include "scene/SceneManager.h"

void MessageBoxWidget::showMessage(const std::string& title, const std::string& content, EventType callbackEvent,
                                   int style) {
    ExtraParams params;
    params.setValue("title", title);
    params.setValue("content", content);
    params.setValue("style", static_cast<int32_t>(style));
    params.setValue("callbackEvent", static_cast<int32_t>(callbackEvent));
    SceneManager::getInstance()->dispatchEvent(EVENT_SHOW_MESSAGEBOX_WIDGET, params);
}

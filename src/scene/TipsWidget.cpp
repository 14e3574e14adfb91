/*
 * Wraps the text in a bag under "content" and dispatches it as EVENT_SHOW_TIPS_WIDGET.
 */
#include "scene/TipsWidget.h"

#include "core/ExtraParams.h"
#include "scene/SceneManager.h"

void TipsWidget::showTips(const std::string& content) {
    ExtraParams params;
    params.setValue("content", content);
    SceneManager::getInstance()->dispatchEvent(EVENT_SHOW_TIPS_WIDGET, params);
}

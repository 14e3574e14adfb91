/*
 * Converts both amounts to percentages at creation and interpolates between them in a straight
 * line: 15 to 75 percent shows 45 halfway.
 */
#include "ui/ProgressToAction.h"

#include "engine/ui/LoadingBar.h"

ProgressToAction* ProgressToAction::create(float duration, engine::LoadingBar* bar, float total, float from,
                                           float to) {
    // Written as a negation so that a NaN total is refused too.
    if (!bar || !(total > 0)) return nullptr;
    auto* action = new ProgressToAction;
    action->initWithDuration(duration);
    action->_bar = bar;
    action->_barId = bar->_ID;
    action->_fromPercent = from * 100 / total;
    action->_toPercent = to * 100 / total;
    return engine::autoreleased(action);
}

void ProgressToAction::update(float t) {
    // The pointer alone cannot show that the bar is gone, so the id is checked with it.
    if (!engine::Widget::isAlive(_bar, _barId)) return;
    _bar->setPercent(_fromPercent + t * (_toPercent - _fromPercent));
}

/*
 * Wraps an interval action and bends its timing along a quarter of a sine wave. The wrapper copies
 * the inner action's duration, holds a reference to it until destruction, and passes start and
 * stop on to it without a null check, so initWithAction has to succeed before either is called.
 */
#include "engine/actions/ActionEase.h"

#include <cmath>
#include <numbers>

namespace engine {

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) return false;
    action->retain();
    _inner = action;
    initWithDuration(action->getDuration());
    return true;
}

ActionEase::~ActionEase() {
    if (_inner) _inner->release();
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    _inner->stop();
    ActionInterval::stop();
}

EaseSineOut* EaseSineOut::create(ActionInterval* action) {
    return initialized(new EaseSineOut, &EaseSineOut::initWithAction, action);
}
EaseSineOut* EaseSineOut::clone() const {
    EaseSineOut* e = create(_inner->clone());
    e->setTag(_tag);
    return e;
}
float EaseSineOut::ease(float t) const {
    // Fast start, slow finish: t = 0.5 already gives about 0.71.
    return std::sin(t * std::numbers::pi_v<float> / 2);
}

EaseSineIn* EaseSineIn::create(ActionInterval* action) {
    return initialized(new EaseSineIn, &EaseSineIn::initWithAction, action);
}
EaseSineIn* EaseSineIn::clone() const {
    EaseSineIn* e = create(_inner->clone());
    e->setTag(_tag);
    return e;
}
float EaseSineIn::ease(float t) const {
    // Slow start, fast finish: t = 0.5 gives only about 0.29.
    return 1.f - std::cos(t * std::numbers::pi_v<float> / 2);
}

}  // namespace engine

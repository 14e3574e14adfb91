/*
 * Turns frame times into a fraction from 0 to 1 and applies it to a node's position, scale or
 * opacity. step() adds up dt and calls the virtual update(), which blends from the state recorded
 * in startWithTarget towards the end state, so an action has to be started before it is stepped.
 * Sequence and RepeatForever drive other actions instead, and hold a reference to them until
 * destroyed.
 */
#include "engine/actions/ActionInterval.h"

#include <algorithm>

#include "engine/nodes/Node.h"

namespace engine {

namespace {
template <typename T>
T* copyTagged(T* copy, const Action& from) {
    copy->setTag(from.getTag());
    return autoreleased(copy);
}
}  // namespace

bool ActionInterval::initWithDuration(float d) {
    // A negative or NaN duration becomes 0, since std::max keeps its first argument when the
    // comparison fails.
    _duration = std::max(0.f, d);
    _elapsed = 0;
    _firstTick = true;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0;
    } else {
        _elapsed += dt;
    }
    // Only the fraction is clamped; _elapsed may run past the duration, and RepeatForever reads
    // that overshoot. A zero duration skips the division and goes straight to the end state.
    update(_duration > 0 ? std::clamp(_elapsed / _duration, 0.f, 1.f) : 1.f);
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new MoveBy;
    a->initWithDuration(duration);
    a->_delta = delta;
    return autoreleased(a);
}

MoveBy* MoveBy::clone() const {
    return copyTagged(new MoveBy(*this), *this);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target ? target->getPosition() : Vec2::ZERO;
}

void MoveBy::update(float t) {
    // Computed from the start position rather than added up per frame, so rounding does not
    // accumulate; position changes made by others meanwhile are overwritten.
    if (_target) _target->setPosition(_start + _delta * t);
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new MoveTo;
    a->initWithDuration(duration);
    a->_end = position;
    return autoreleased(a);
}

MoveTo* MoveTo::clone() const {
    return copyTagged(new MoveTo(*this), *this);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Needs the _start that MoveBy has just recorded: from x = 10 to x = 30 the delta is 20, and
    // MoveBy::update does the rest.
    _delta = _end - _start;
}

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
    auto* a = new ScaleTo;
    a->initWithDuration(duration);
    a->_endX = sx;
    a->_endY = sy;
    return autoreleased(a);
}

ScaleTo* ScaleTo::clone() const {
    return copyTagged(new ScaleTo(*this), *this);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        _startX = target->getScaleX();
        _startY = target->getScaleY();
    }
}

void ScaleTo::update(float t) {
    if (_target) _target->setScale(_startX + (_endX - _startX) * t, _startY + (_endY - _startY) * t);
}

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new FadeTo;
    a->initWithDuration(duration);
    a->_to = opacity;
    return autoreleased(a);
}

FadeTo* FadeTo::clone() const {
    return copyTagged(new FadeTo(*this), *this);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _from = target->getOpacity();
}

void FadeTo::update(float t) {
    // The difference is a signed int, so fading down works: 255 to 0 at t = 0.5 gives 127.5,
    // rounded to 128.
    if (_target) _target->setOpacity(static_cast<uint8_t>(std::lround(_from + (_to - _from) * t)));
}

DelayTime* DelayTime::create(float duration) {
    auto* a = new DelayTime;
    a->initWithDuration(duration);
    return autoreleased(a);
}

DelayTime* DelayTime::clone() const {
    return copyTagged(new DelayTime(*this), *this);
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Sequence;
    float total = 0;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        a->retain();
        s->_actions.push_back(a);
        // update() works out each action's place from these same durations, so changing one later
        // would put it out of step with this total.
        total += a->getDuration();
    }
    s->initWithDuration(total);
    return autoreleased(s);
}

Sequence::~Sequence() {
    for (FiniteTimeAction* a : _actions) a->release();
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    // Each copy gets its own children, because a child carries the progress of its current run.
    for (FiniteTimeAction* a : _actions) copies.push_back(a->clone());
    Sequence* s = create(copies);
    s->setTag(_tag);
    return s;
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _current = 0;
    _currentStarted = false;
}

void Sequence::stop() {
    // Only a child in progress is stopped here; update() has already stopped the finished ones.
    if (_current < _actions.size() && _currentStarted) _actions[_current]->stop();
    _currentStarted = false;
    ActionInterval::stop();
}

// Finds the child that covers the current time, finishing on the way those whose end has passed.
// With durations 1, 0 and 2, t = 0.5 is time 1.5: the first two complete, then the third starts
// and gets (1.5 - 1) / 2 = 0.25.
void Sequence::update(float t) {
    const float now = t * _duration;
    float start = 0;
    for (size_t i = 0; i < _current; ++i) start += _actions[i]->getDuration();
    // Retained across the calls: a call-function action may stop this sequence.
    RefPtr<Sequence> keep(this);
    while (_current < _actions.size()) {
        FiniteTimeAction* a = _actions[_current];
        const float end = start + a->getDuration();
        if (!_currentStarted) {
            if (now < start && t < 1.f) return;
            a->startWithTarget(_target);
            _currentStarted = true;
        }
        // At t = 1 every remaining child is run to its end, whatever the float sums compare to.
        if (now >= end || t >= 1.f) {
            a->update(1.f);
            a->stop();
            _currentStarted = false;
            ++_current;
            start = end;
            continue;
        }
        a->update(a->getDuration() > 0 ? (now - start) / a->getDuration() : 1.f);
        return;
    }
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) return nullptr;
    auto* r = new RepeatForever;
    action->retain();
    r->_inner = action;
    r->initWithDuration(action->getDuration());
    return autoreleased(r);
}

RepeatForever::~RepeatForever() {
    if (_inner) _inner->release();
}

RepeatForever* RepeatForever::clone() const {
    RepeatForever* r = create(_inner->clone());
    r->setTag(_tag);
    return r;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt) {
    _inner->step(dt);
    // With a duration of 1 and 1.1 elapsed, 0.1 is carried over. It has to be read before the
    // restart, which resets the elapsed time.
    if (_inner->isDone() && _target) {
        // Carry the overshoot into the next round so the cycle keeps its period.
        const float over = _inner->getElapsed() - _inner->getDuration();
        _inner->stop();
        _inner->startWithTarget(_target);
        // Uses up the first tick, which ignores its dt; otherwise the overshoot passed next would
        // be lost.
        _inner->step(0.f);
        if (over > 0) _inner->step(over);
    }
}

}  // namespace engine

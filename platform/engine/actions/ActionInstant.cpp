/*
 * Runs actions that take effect in one go. A step marks the action done and calls update(1), where
 * each kind does its work: a callback, a visibility change or a removal from the parent. Sequence
 * calls update directly, without step, so the work has to sit in update, and _done stays false
 * there.
 */
#include "engine/actions/ActionInstant.h"

#include "engine/nodes/Node.h"

namespace engine {

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float) {
    // Set before the work, so code run by the callback already sees isDone() as true.
    _done = true;
    update(1.f);
}

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc;
    a->_function = std::move(fn);
    return autoreleased(a);
}

CallFunc* CallFunc::clone() const {
    CallFunc* a = create(_function);
    a->setTag(_tag);
    return a;
}

void CallFunc::execute() {
    if (_function) _function();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    auto* a = new CallFuncN;
    a->_functionN = std::move(fn);
    return autoreleased(a);
}

CallFuncN* CallFuncN::clone() const {
    CallFuncN* a = create(_functionN);
    a->setTag(_tag);
    return a;
}

void CallFuncN::execute() {
    // Passes the target as it stands, which is null when the action was started without a node.
    if (_functionN) _functionN(_target);
}

Show* Show::create() {
    return autoreleased(new Show);
}
Show* Show::clone() const {
    return create();
}
void Show::update(float) {
    if (_target) _target->setVisible(true);
}

Hide* Hide::create() {
    return autoreleased(new Hide);
}
Hide* Hide::clone() const {
    return create();
}
void Hide::update(float) {
    if (_target) _target->setVisible(false);
}

RemoveSelf* RemoveSelf::create() {
    return autoreleased(new RemoveSelf);
}
RemoveSelf* RemoveSelf::clone() const {
    return create();
}
void RemoveSelf::update(float) {
    if (_target) _target->removeFromParent();
}

}  // namespace engine

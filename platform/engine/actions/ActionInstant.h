/*
 * Declares actions that take no time: starting one re-arms it, and its next step finishes it. They
 * leave the inherited duration at 0, so in a Sequence they add nothing to the total and run
 * between their neighbours.
 */
#pragma once

#include <functional>

#include "engine/actions/Action.h"

namespace engine {

// Done after its one step, which calls update(1).
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return _done; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    ActionInstant* clone() const override = 0;

protected:
    // Cleared by startWithTarget, so the same object can run again.
    bool _done = false;
};

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    CallFunc* clone() const override;
    // Goes through the virtual execute, so CallFuncN puts in its own call without touching update.
    void update(float) override { execute(); }
    virtual void execute();

protected:
    std::function<void()> _function;
};

// Calls its function with the action's target.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(std::function<void(Node*)> fn);
    CallFuncN* clone() const override;
    void execute() override;

private:
    // Held apart from _function, which stays empty in a CallFuncN.
    std::function<void(Node*)> _functionN;
};

class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override;
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override;
    void update(float t) override;
};

class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create();
    RemoveSelf* clone() const override;
    void update(float t) override;
};

}  // namespace engine

/*
 * Declares the easing wrappers: ActionEase holds one inner action and forwards its life cycle,
 * while a subclass supplies the curve through ease.
 */
#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

// Wraps an interval action and reshapes its time.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override {
        if (_inner) _inner->update(ease(t));
    }
    ActionInterval* getInnerAction() const { return _inner; }

    bool initWithAction(ActionInterval* action);

protected:
    // Both curves here take 0 to 0 and 1 to 1, up to float rounding, so the inner action starts
    // and ends where it would alone.
    virtual float ease(float t) const = 0;
    ActionInterval* _inner = nullptr;  // retained
};

// Fast start, gentle stop: sin(t * pi / 2).
class EaseSineOut : public ActionEase {
public:
    static EaseSineOut* create(ActionInterval* action);
    EaseSineOut* clone() const override;

protected:
    float ease(float t) const override;
};

// Gentle start, fast stop: 1 - cos(t * pi / 2).
class EaseSineIn : public ActionEase {
public:
    static EaseSineIn* create(ActionInterval* action);
    EaseSineIn* clone() const override;

protected:
    float ease(float t) const override;
};

}  // namespace engine

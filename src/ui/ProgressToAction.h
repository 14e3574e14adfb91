#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {
class LoadingBar;
}

// Moves a loading bar from one fill level to another, given as amounts of a total (30 of 200 to 150
// of 200). The bar is not kept alive: once it is gone the action does nothing more.
class ProgressToAction : public engine::ActionInterval {
public:
    // Null without a bar or with a total that is not above 0.
    static ProgressToAction* create(float duration, engine::LoadingBar* bar, float total, float from,
                                    float to);
    // The action can be neither copied nor reversed.
    ProgressToAction* clone() const override { return nullptr; }
    ProgressToAction* reverse() const { return nullptr; }
    void update(float t) override;

    float getFromPercent() const { return _fromPercent; }
    float getToPercent() const { return _toPercent; }

private:
    ProgressToAction() = default;
    engine::LoadingBar* _bar = nullptr;
    unsigned _barId = 0;
    float _fromPercent = 0.f;
    float _toPercent = 0.f;
};

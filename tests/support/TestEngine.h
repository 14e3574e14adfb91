#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/base/Director.h"
#include "engine/base/GLView.h"

namespace testsupport {

// A 960 by 640 screen whose design size is the same, as the director's view.
inline void useTestScreen() {
    auto* view = engine::GLView::create("test");
    view->setFrameSize(960, 640);
    view->setDesignResolutionSize(960, 640, engine::ResolutionPolicy::FIXED_HEIGHT);
    engine::Director::getInstance()->setOpenGLView(view);
}

// Runs engine frames on this (the main) thread until done holds, pausing between them so workers
// get the processor; false once the timeout has passed.
inline bool runFramesUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    constexpr std::chrono::milliseconds pause(1);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine::Director::getInstance()->mainLoop(1.f / 60);
        std::this_thread::sleep_for(pause);
    }
    return true;
}

// Runs n frames.
inline void runFrames(int n) {
    for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(1.f / 60);
}

}  // namespace testsupport

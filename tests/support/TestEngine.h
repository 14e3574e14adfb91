#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "engine/base/Director.h"
#include "engine/base/GLView.h"
#include "engine/io/FileUtils.h"

namespace testsupport {

// A fresh engine on a 960 by 640 screen whose only search path is a new, empty folder named after
// the prefix, the process and the running test (so parallel runs never share it). Returns the folder.
inline std::filesystem::path startEngineWithAssetDir(const std::string& prefix) {
    engine::Director::getInstance()->reset();
    auto* view = engine::GLView::create("test");
    view->setFrameSize(960, 640);
    view->setDesignResolutionSize(960, 640, engine::ResolutionPolicy::FIXED_HEIGHT);
    engine::Director::getInstance()->setOpenGLView(view);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      (prefix + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto* files = engine::FileUtils::getInstance();
    files->reset();
    files->setSearchPaths({dir.string() + "/"});
    return dir;
}

// Writes a file below dir and drops the file cache, so the engine sees the new text.
inline void writeAssetFile(const std::filesystem::path& dir, const std::string& name,
                           const std::string& text) {
    const auto path = dir / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    engine::FileUtils::getInstance()->purgeCachedEntries();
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

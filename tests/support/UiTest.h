#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineState.h"
#include "TempDir.h"
#include "TestEngine.h"
#include "TestImages.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/nodes/Scene.h"

namespace testsupport {

// A fresh engine whose package root is an asset folder of the test's own, with writers for the
// assets and touches sent through the event dispatcher.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshEngineState();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(assets.folder());
    }
    void TearDown() override { freshEngineState(); }

    static void frame(float dt = 1.f / 60) { engine::Director::getInstance()->mainLoop(dt); }

    // Writes a file below the asset folder and drops the file cache, so the engine sees the new text.
    void writeAsset(const std::string& rel, const std::string& text) {
        assets.write(rel, text);
        engine::FileUtils::getInstance()->purgeCachedEntries();
    }
    // A real PNG of the given size, written through libpng; returns rel.
    std::string png(const std::string& rel, int w, int h, bool alpha = true) {
        writeAsset(rel, "");
        EXPECT_TRUE(writePng(assets.folder() + rel, w, h, alpha));
        return rel;
    }
    // A format-2 atlas naming its texture file as given (relative to the atlas); frames are
    // {name, x, y, w, h, rotated}. Returns rel.
    using Frame = AtlasFrame;
    std::string atlas(const std::string& rel, const std::string& texture, const std::vector<Frame>& frames) {
        writeAsset(rel, atlasPlist(texture, frames));
        return rel;
    }

    static void touch(engine::EventTouch::EventCode phase,
                      const std::vector<engine::EventDispatcher::TouchInput>& touches) {
        engine::Director::getInstance()->getEventDispatcher()->dispatchTouches(phase, touches);
    }
    static void touch(engine::EventTouch::EventCode phase, float x, float y, int id = 1) {
        touch(phase, {{id, x, y}});
    }

    TempDir assets;
};

// The same on a 960 by 640 screen, with a running scene that widgets can be put on.
class ScreenTest : public UiTest {
protected:
    using Phase = engine::EventTouch::EventCode;

    void SetUp() override {
        UiTest::SetUp();
        useTestScreen();
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        frame();
    }

    engine::Scene* scene = nullptr;
};

}  // namespace testsupport

#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/TestEngine.h"
#include "../support/TestImages.h"
#include "engine/assets/Animation.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Director.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/GLView.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/nodes/Scene.h"

// A fresh engine on a 960 by 640 screen, an asset folder of the test's own as the only search path,
// and a running scene that widgets can be put on.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = testsupport::startEngineWithAssetDir("citadel_ui_");
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        frame();
    }
    void TearDown() override {
        engine::Director::getInstance()->reset();
        engine::AnimationCache::getInstance()->removeAllAnimations();
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::AutoreleasePool::getInstance()->clear();
        engine::FileUtils::getInstance()->reset();
        std::filesystem::remove_all(_dir);
    }
    void writeAsset(const std::string& name, const std::string& text) {
        testsupport::writeAssetFile(_dir, name, text);
    }
    // A real PNG of the given size, written through libpng.
    void writePng(const std::string& name, int width, int height) {
        writeAsset(name, "");
        ASSERT_TRUE(testsupport::writePng(assetPath(name), width, height));
    }
    // A format-2 atlas beside its image; frames are {name, x, y, w, h, rotated}.
    using Frame = testsupport::AtlasFrame;
    void writeAtlas(const std::string& plist, const std::string& image, const std::vector<Frame>& frames) {
        const auto slash = image.rfind('/');
        writeAsset(plist, testsupport::atlasPlist(
                              slash == std::string::npos ? image : image.substr(slash + 1), frames));
    }
    std::string assetPath(const std::string& name) const { return (_dir / name).string(); }
    static void frame(float dt = 1.f / 60) { engine::Director::getInstance()->mainLoop(dt); }

    using Phase = engine::EventTouch::EventCode;
    static void touch(Phase phase, const std::vector<engine::EventDispatcher::TouchInput>& touches) {
        engine::Director::getInstance()->getEventDispatcher()->dispatchTouches(phase, touches);
    }

    engine::Scene* scene = nullptr;
    std::filesystem::path _dir;
};

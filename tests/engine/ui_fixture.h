/*
 * Gives widget tests a known starting point and small helpers that make images and atlases and
 * send touches. SetUp points file lookups at the test's temp folder; png and atlas write there and
 * return the relative name for use in engine calls. TearDown empties the shared engine singletons,
 * so that what one test loaded is not found by the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/TestImages.h"
#include "base_fixture.h"
#include "engine/assets/Animation.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/Texture2D.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Configuration.h"
#include "engine/base/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/studio/ActionManagerEx.h"

namespace enginetest {

using testsupport::writePng;

// Assets in a temp folder that is the package root, and clean engine caches around every test.
class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The reset comes before the root is set, so the temp folder is what the test runs with.
        engine::FileUtils::getInstance()->reset();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(assets.folder());
        engine::Configuration::getInstance()->clear();
        engine::Texture2D::setDefaultAlphaPixelFormat(engine::Texture2D::PixelFormat::AUTO);
    }
    void TearDown() override {
        // The base is torn down first, while the caches are still filled; the autorelease pool is
        // cleared after them.
        EngineTest::TearDown();
        engine::ActionManagerEx::getInstance()->releaseActions();
        engine::AnimationCache::getInstance()->removeAllAnimations();
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::AutoreleasePool::getInstance()->clear();
        engine::Configuration::getInstance()->clear();
        engine::Texture2D::setDefaultAlphaPixelFormat(engine::Texture2D::PixelFormat::AUTO);
        engine::FileUtils::getInstance()->reset();
    }
    std::string png(const std::string& rel, int w, int h, bool alpha = true) {
        assets.write(rel, "");
        EXPECT_TRUE(writePng(assets.folder() + rel, w, h, alpha));
        return rel;
    }
    // A format-2 atlas: frames are {name, x, y, w, h, rotated}.
    using Frame = testsupport::AtlasFrame;
    std::string atlas(const std::string& rel, const std::string& image, const std::vector<Frame>& frames) {
        assets.write(rel, testsupport::atlasPlist(image, frames));
        return rel;
    }
    // The id stands for a finger and has to stay the same from BEGAN to the end of a touch.
    void touch(engine::EventTouch::EventCode phase, float x, float y, int id = 1) {
        engine::Director::getInstance()->getEventDispatcher()->dispatchTouches(phase, {{id, x, y}});
    }
    TempDir assets;
};

}  // namespace enginetest

#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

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

// Writes a real PNG (through libpng) of the given size; with alpha it is RGBA, else RGB.
inline bool writePng(const std::string& path, int width, int height, bool alpha) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image), 0x80);
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// Assets in a temp folder that is the package root, and clean engine caches around every test.
class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::FileUtils::getInstance()->reset();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(assets.path);
        engine::Configuration::getInstance()->clear();
        engine::Texture2D::setDefaultAlphaPixelFormat(engine::Texture2D::PixelFormat::AUTO);
    }
    void TearDown() override {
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
        EXPECT_TRUE(writePng(assets.path + rel, w, h, alpha));
        return rel;
    }
    // A format-2 atlas: frames are {name, x, y, w, h, rotated}.
    struct Frame {
        std::string name;
        int x, y, w, h;
        bool rotated;
    };
    std::string atlas(const std::string& rel, const std::string& image, const std::vector<Frame>& frames) {
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
            "version=\"1.0\"><dict><key>frames</key><dict>";
        for (const auto& f : frames) {
            const std::string size = "{" + std::to_string(f.w) + "," + std::to_string(f.h) + "}";
            xml += "<key>" + f.name + "</key><dict><key>frame</key><string>{{" + std::to_string(f.x) + "," +
                   std::to_string(f.y) + "}," + size + "}</string><key>offset</key><string>{0,0}</string>" +
                   "<key>rotated</key><" + (f.rotated ? "true" : "false") +
                   "/><key>sourceSize</key><string>" + size + "</string></dict>";
        }
        xml +=
            "</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>"
            "<string>" +
            image + "</string></dict></dict></plist>";
        assets.write(rel, xml);
        return rel;
    }
    void touch(engine::EventTouch::EventCode phase, float x, float y, int id = 1) {
        engine::Director::getInstance()->getEventDispatcher()->dispatchTouches(phase, {{id, x, y}});
    }
    TempDir assets;
};

}  // namespace enginetest

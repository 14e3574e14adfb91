#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
        engine::Director::getInstance()->reset();
        auto* view = engine::GLView::create("test");
        view->setFrameSize(960, 640);
        view->setDesignResolutionSize(960, 640, engine::ResolutionPolicy::FIXED_HEIGHT);
        engine::Director::getInstance()->setOpenGLView(view);
        _dir = std::filesystem::temp_directory_path() /
               ("citadel_ui_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
        auto* files = engine::FileUtils::getInstance();
        files->reset();
        files->setSearchPaths({_dir.string() + "/"});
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
        auto path = _dir / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        engine::FileUtils::getInstance()->purgeCachedEntries();
    }
    // A real PNG of the given size, written through libpng.
    void writePng(const std::string& name, int width, int height) {
        writeAsset(name, "");
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(width);
        image.height = png_uint_32(height);
        image.format = PNG_FORMAT_RGBA;
        std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image), 0x80);
        ASSERT_NE(png_image_write_to_file(&image, assetPath(name).c_str(), 0, pixels.data(), 0, nullptr), 0);
        png_image_free(&image);
    }
    // A format-2 atlas beside its image; frames are {name, x, y, w, h, rotated}.
    struct Frame {
        std::string name;
        int x, y, w, h;
        bool rotated;
    };
    void writeAtlas(const std::string& plist, const std::string& image, const std::vector<Frame>& frames) {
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
        const auto slash = image.rfind('/');
        xml +=
            "</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>"
            "<string>" +
            (slash == std::string::npos ? image : image.substr(slash + 1)) +
            "</string></dict></dict></plist>";
        writeAsset(plist, xml);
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

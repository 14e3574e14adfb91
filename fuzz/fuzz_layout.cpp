// A layout's bytes through the whole widget build: parse, every reader, the sprite sheets it names,
// its animations, a frame on the running scene and a clone. Nothing may crash or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/nodes/Scene.h"
#include "engine/studio/ActionManagerEx.h"
#include "engine/studio/GUIReader.h"
#include "engine/ui/Widget.h"

namespace {

engine::Scene* setUp() {
    engine::setLogToStderr(false);
    auto* director = engine::Director::getInstance();
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    director->mainLoop(1.f / 60);
    return scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::Scene* scene = setUp();
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::Widget* root =
        engine::GUIReader::getInstance()->widgetFromJsonString(text, "publish/fuzz/fuzz.ExportJson");
    if (root) {
        scene->addChild(root);
        engine::ActionManagerEx::getInstance()->playActionByName("fuzz.ExportJson", "a");
        engine::Director::getInstance()->mainLoop(0.5f);
        if (engine::Widget* copy = root->clone()) scene->addChild(copy);
        engine::Director::getInstance()->mainLoop(0.5f);
        scene->removeAllChildrenWithCleanup(true);
    }
    engine::ActionManagerEx::getInstance()->releaseActions();
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::TextureCache::getInstance()->removeAllTextures();
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}

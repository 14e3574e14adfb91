// Property-list atlases as the sprite-frame cache reads them: any bytes load all their frames or none,
// and removing the file takes every frame it loaded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFiles.h"
#include "engine/assets/Plist.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/Texture2D.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"

namespace {

struct Setup {
    std::string dir;
    std::string plist;
    engine::Texture2D* texture = nullptr;
};

Setup setUp() {
    engine::setLogToStderr(false);
    Setup s;
    s.dir = fuzzsupport::privateFolder("plist");
    s.plist = s.dir + "atlas.plist";
    const std::string png = s.dir + "atlas.png";
    fuzzsupport::writeImage(png);
    s.texture = engine::TextureCache::getInstance()->addImage(png);
    if (!s.texture) std::abort();
    // The setup is static and outlives each run, while the autorelease pool is cleared at the end
    // of each; this reference is taken once and held until the process ends.
    s.texture->retain();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup s = setUp();
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The parser also runs directly on the bytes. Its result is ignored, since refusing bad input
    // is a correct outcome and a crash is what this step looks for.
    engine::PlistValue value;
    engine::parsePlist(text, value);

    fuzzsupport::writeFile(s.plist, data, size);
    auto* cache = engine::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile(s.plist, s.texture);
    cache->removeSpriteFramesFromFile(s.plist);
    // Must hold whether the load took the file or refused it. The cache is one shared instance, so
    // a frame left here would carry over into the next input.
    if (cache->getSpriteFrameCount() != 0) std::abort();
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}

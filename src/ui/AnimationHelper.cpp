/*
 * Builds frame animations from a small config and a texture atlas and keeps both in the engine's
 * shared caches. Preloading puts the atlas frames into the SpriteFrameCache, loading finds them
 * there by name and stores the result in the AnimationCache, and unloading removes from both. The
 * loader that takes only a config path does not load the atlas, so the frames must already be
 * cached.
 */
#include "ui/AnimationHelper.h"

#include <cstdio>

#include "data/StringHelper.h"
#include "engine/assets/Animation.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/Texture2D.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

bool AnimationHelper::preloadAnimation(const std::string& path) {
    const std::string atlas = StringHelper::replace(path, "config.anim", "texture.plist");
    const auto saved = engine::Texture2D::getDefaultAlphaPixelFormat();
    // The default format is a global setting that applies to textures as they are created, so it
    // is changed just around the atlas load and put back for later images. RGBA4444 takes 2 bytes
    // per pixel instead of 4.
    engine::Texture2D::setDefaultAlphaPixelFormat(engine::Texture2D::PixelFormat::RGBA4444);
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(atlas);
    engine::Texture2D::setDefaultAlphaPixelFormat(saved);
    return true;
}

engine::Animation* AnimationHelper::loadAnimation(const std::string& configPath) {
    auto* cache = engine::AnimationCache::getInstance();
    if (engine::Animation* cached = cache->getAnimation(configPath)) return cached;
    if (!engine::FileUtils::getInstance()->isFileExist(configPath)) {
        engine::log("animation %s: not found", configPath.c_str());
        return nullptr;
    }
    const ExtraParams config = StringHelper::readConfig(configPath);
    const std::string name = config.getStringValue("name");
    const int frames = config.getIntValue("frames");
    const float delay = config.getFloatValue("delay");
    // A count of 0 passes and gives an empty animation, which is cached like any other.
    if (frames < 0 || frames > kMaxFrames) {
        engine::log("animation %s: frame count %d refused", configPath.c_str(), frames);
        return nullptr;
    }
    engine::Animation* animation = engine::Animation::create();
    auto* frameCache = engine::SpriteFrameCache::getInstance();
    for (int i = 1; i <= frames; ++i) {
        char frameName[1024];
        // Numbers start at 1 and are padded to two digits: 7 gives "07.png", 100 gives "100.png".
        std::snprintf(frameName, sizeof frameName, "%s/%02d.png", name.c_str(), i);
        // A missing frame is skipped, and the shortened animation is still cached below and
        // returned from then on. The atlas therefore has to be in place before the first load.
        if (engine::SpriteFrame* frame = frameCache->getSpriteFrameByName(frameName))
            animation->addSpriteFrame(frame);
        else
            engine::log("frame:%s missing", frameName);
    }
    animation->setDelayPerUnit(delay);
    cache->addAnimation(animation, configPath);
    return animation;
}

engine::Animation* AnimationHelper::loadAnimation(const std::string& atlasPath,
                                                  const std::string& configPath) {
    // The atlas goes first because the frames are looked up by name in the next call.
    preloadAnimation(atlasPath);
    return loadAnimation(configPath);
}

bool AnimationHelper::unloadAnimation(const std::string& path) {
    engine::log("AnimationHelper::unloadAnimation %s", path.c_str());
    const std::string file = StringHelper::getFileName(path);
    const std::string atlas =
        file == "config.anim" ? StringHelper::replace(path, "config.anim", "texture.plist") : path;
    // The cache key is rebuilt from whichever file was named: "hero/texture.plist" gives
    // "hero/config.anim", and "hero/run.plist" gives "hero/run.anim". A path already ending in
    // "config.anim" stays as it is.
    const std::string key = file == "texture.plist"
                                ? StringHelper::replace(path, "texture.plist", "config.anim")
                                : StringHelper::replace(path, ".plist", ".anim");
    engine::AnimationCache::getInstance()->removeAnimation(key);
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(atlas);
    return true;
}

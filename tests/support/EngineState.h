#pragma once

#include "engine/assets/Animation.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/Texture2D.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Configuration.h"
#include "engine/base/Director.h"
#include "engine/base/ScriptSupport.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/lua/LuaEngine.h"
#include "engine/studio/ActionManagerEx.h"
#include "engine/ui/TextBMFont.h"

namespace testsupport {

// Every process-wide object of the engine back to its first state, so nothing a test leaves behind
// reaches the next. Holders go before what they hold: the script state (its handlers and objects)
// before the director (its scenes, scheduler and listeners), both before the caches and the pool,
// and the file utilities last, since the others still resolve names while they let go.
inline void freshEngineState() {
    engine::LuaEngine::destroyInstance();
    engine::ScriptEngineManager::getInstance()->removeScriptEngine();
    engine::Director::getInstance()->reset();
    engine::ActionManagerEx::getInstance()->releaseActions();
    engine::AnimationCache::getInstance()->removeAllAnimations();
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::TextureCache::getInstance()->removeAllTextures();
    engine::BMFont::purgeCache();
    engine::AutoreleasePool::getInstance()->clear();
    engine::Configuration::getInstance()->clear();
    engine::Texture2D::setDefaultAlphaPixelFormat(engine::Texture2D::PixelFormat::AUTO);
    engine::SimpleAudioEngine::getInstance()->reset();
    engine::UserDefault::destroyInstance();
    engine::FileUtils::getInstance()->reset();
}

}  // namespace testsupport

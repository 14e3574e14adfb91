#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/TempDir.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

using engine::SimpleAudioEngine;

TEST(SimpleAudioEngine, KeepsMusicAndEffectState) {
    SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
    audio->reset();
    testsupport::TempDir dir("citadel-audio");
    std::filesystem::create_directories(dir.path() / "sound");
    std::ofstream(dir.path() / "sound/bgm.wav") << "";  // found; the silent backend never reads it
    engine::FileUtils::getInstance()->addSearchPath(dir.path().string() + "/");
    audio->playBackgroundMusic("sound/bgm.wav", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(audio->isBackgroundMusicPaused());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->getBackgroundMusicPath(), "sound/bgm.wav");
    EXPECT_TRUE(audio->isBackgroundMusicLooping());
    audio->stopBackgroundMusic();
    audio->pauseBackgroundMusic();  // nothing plays: nothing to pause
    EXPECT_FALSE(audio->isBackgroundMusicPaused());

    {
        engine::LogCapture log;
        audio->playBackgroundMusic("sound/none.mp3");  // missing: plays nothing, said once
        audio->playBackgroundMusic("sound/none.mp3");
        EXPECT_FALSE(audio->isBackgroundMusicPlaying());
        EXPECT_EQ(log.count("SimpleAudioEngine: no sound file sound/none.mp3"), 1u);
    }

    const unsigned first = audio->playEffect("sound/click.wav");
    const unsigned second = audio->playEffect("sound/boom.wav", true, 1.5f, -0.5f, 0.25f);
    EXPECT_NE(first, second);
    const auto& last = audio->getLastEffect();
    EXPECT_EQ(last.id, second);
    EXPECT_EQ(last.path, "sound/boom.wav");
    EXPECT_TRUE(last.loop);
    EXPECT_FLOAT_EQ(last.pitch, 1.5f);
    EXPECT_FLOAT_EQ(last.pan, -0.5f);
    EXPECT_FLOAT_EQ(last.gain, 0.25f);
    audio->pauseAllEffects();
    EXPECT_TRUE(audio->areEffectsPaused());
    audio->resumeAllEffects();
    EXPECT_FALSE(audio->areEffectsPaused());
    audio->setEffectsVolume(2.f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.f);
    audio->setBackgroundMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.5f);
    audio->reset();
    engine::FileUtils::getInstance()->reset();
}

#pragma once

#include "engine/audio/AudioBackend.h"

namespace engine {

// A run that asks for no sound: nothing is decoded or opened. Music plays until it is stopped, as
// its length is never read.
class SilentAudio final : public AudioBackend {
public:
    void preloadMusic(const std::string&) override {}
    void playMusic(const std::string&, bool) override { _music = true; }
    void stopMusic(bool) override { _music = false; }
    void pauseMusic() override {}
    void resumeMusic() override {}
    void rewindMusic() override {}
    bool musicPlaying() const override { return _music; }
    void setMusicVolume(float) override {}

    void preloadEffect(const std::string&) override {}
    void unloadEffect(const std::string&) override {}
    void playEffect(unsigned, const std::string&, const EffectParams&) override {}
    void pauseEffect(unsigned) override {}
    void resumeEffect(unsigned) override {}
    void stopEffect(unsigned) override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
    void stopAllEffects() override {}
    void setEffectsVolume(float) override {}

    void advance(double) override {}
    bool finish() override { return true; }

private:
    bool _music = false;
};

}  // namespace engine

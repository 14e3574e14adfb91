/*
 * Declares the audio state and the getters that derive answers from it. Play, pause, stop and
 * volume calls change the fields, while preloading, rewinding and the calls that address a single
 * effect leave no trace.
 */
#pragma once

#include <string>

namespace engine {

// Headless audio: every call is kept as state (what plays, what is paused, the last effect and its
// parameters, volumes); nothing is heard.
class SimpleAudioEngine {
public:
    // The field order matters: playEffect() fills this by position.
    struct EffectInfo {
        unsigned id = 0;
        std::string path;
        bool loop = false;
        float pitch = 1.f;
        float pan = 0.f;
        float gain = 1.f;
    };

    static SimpleAudioEngine* getInstance();

    void preloadBackgroundMusic(const std::string&) {}
    void playBackgroundMusic(const std::string& path, bool loop = false);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic() {}
    // A paused track still has _musicPlaying set, so both flags are needed. After a stop this and
    // isBackgroundMusicPaused() are both false.
    bool isBackgroundMusicPlaying() const { return _musicPlaying && !_musicPaused; }
    bool isBackgroundMusicPaused() const { return _musicPlaying && _musicPaused; }
    const std::string& getBackgroundMusicPath() const { return _musicPath; }
    bool isBackgroundMusicLooping() const { return _musicLoop; }
    float getBackgroundMusicVolume() const { return _musicVolume; }
    void setBackgroundMusicVolume(float volume);

    void preloadEffect(const std::string&) {}
    void unloadEffect(const std::string&) {}
    unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.f, float pan = 0.f,
                        float gain = 1.f);
    void pauseEffect(unsigned) {}
    void resumeEffect(unsigned) {}
    void stopEffect(unsigned) {}
    // One flag for all effects; playing another effect does not clear it.
    void pauseAllEffects() { _effectsPaused = true; }
    void resumeAllEffects() { _effectsPaused = false; }
    // Also lifts the pause. The effect count and the last effect stay as they were.
    void stopAllEffects() {
        _effectsPaused = false;
        ++_stopAllCount;
    }
    bool areEffectsPaused() const { return _effectsPaused; }
    // Number of effects started since the last reset, which is also the id of the latest one.
    unsigned getEffectCount() const { return _effectCount; }
    // Before the first effect this holds the defaults, with id 0. The reference is to the live
    // record, so the next playEffect() changes what it shows.
    const EffectInfo& getLastEffect() const { return _lastEffect; }
    float getEffectsVolume() const { return _effectsVolume; }
    void setEffectsVolume(float volume);

    void reset();  // tests

private:
    SimpleAudioEngine() = default;

    std::string _musicPath;
    bool _musicPlaying = false;
    bool _musicPaused = false;
    bool _musicLoop = false;
    // Both volumes are kept within 0 to 1 by their setters.
    float _musicVolume = 1.f;
    bool _effectsPaused = false;
    float _effectsVolume = 1.f;
    unsigned _effectCount = 0;
    unsigned _stopAllCount = 0;
    EffectInfo _lastEffect;
};

}  // namespace engine

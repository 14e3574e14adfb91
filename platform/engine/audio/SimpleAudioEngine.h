#pragma once

#include <memory>
#include <set>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

// The engine's audio: music and effects by file name (found through the search paths). Every call is
// kept as state (what plays, what is paused, the last effect and its parameters, volumes) and handed to
// the backend, which is silent unless the host asks for sound (the device, a WAV of the run).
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

    // Replaces the backend (the old one is finished first); null sets the silent one.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    // The run's clock moved on by `seconds` (the host, every frame interval, also in the background).
    void advance(double seconds) { _backend->advance(seconds); }
    // The end of the run: the backend writes and closes its outputs; false when one could not be
    // written (logged).
    bool finish() { return _backend->finish(); }

    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop = false);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    // Playing, not paused, and not played to its end.
    bool isBackgroundMusicPlaying() const;
    bool isBackgroundMusicPaused() const { return _musicPlaying && _musicPaused; }
    const std::string& getBackgroundMusicPath() const { return _musicPath; }
    bool isBackgroundMusicLooping() const { return _musicLoop; }
    float getBackgroundMusicVolume() const { return _musicVolume; }
    void setBackgroundMusicVolume(float volume);

    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);
    // Returns the effect's id (also when its file is missing, which plays nothing).
    unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.f, float pan = 0.f,
                        float gain = 1.f);
    void pauseEffect(unsigned id) { _backend->pauseEffect(id); }
    void resumeEffect(unsigned id) { _backend->resumeEffect(id); }
    void stopEffect(unsigned id) { _backend->stopEffect(id); }
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    bool areEffectsPaused() const { return _effectsPaused; }
    unsigned getEffectCount() const { return _effectCount; }
    const EffectInfo& getLastEffect() const { return _lastEffect; }
    float getEffectsVolume() const { return _effectsVolume; }
    void setEffectsVolume(float volume);

    void reset();  // tests: the first state, with the silent backend

private:
    SimpleAudioEngine();

    // The full path of a sound file; empty, with one log line per name, when it is missing.
    std::string find(const std::string& path);

    std::unique_ptr<AudioBackend> _backend;
    std::set<std::string> _reportedMissing;
    std::string _musicPath;
    bool _musicPlaying = false;
    bool _musicPaused = false;
    bool _musicLoop = false;
    float _musicVolume = 1.f;
    bool _effectsPaused = false;
    float _effectsVolume = 1.f;
    unsigned _effectCount = 0;
    EffectInfo _lastEffect;
};

}  // namespace engine

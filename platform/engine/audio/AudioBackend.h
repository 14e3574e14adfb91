#pragma once

#include <string>

namespace engine {

// What makes the sound under SimpleAudioEngine: the mixer (to the sound device, a WAV of the run, or
// both) or the silent backend of a run that asks for no sound. Paths are full paths of files that
// exist; effect ids are the engine's. Main thread only.
class AudioBackend {
public:
    struct EffectParams {
        bool loop = false;
        float pitch = 1.f;
        float pan = 0.f;
        float gain = 1.f;
    };

    virtual ~AudioBackend() = default;

    virtual void preloadMusic(const std::string& path) = 0;
    virtual void playMusic(const std::string& path, bool loop) = 0;
    // `release`: the decoded music is dropped too, else kept for the next play of the same file.
    virtual void stopMusic(bool release) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void rewindMusic() = 0;
    // False once the music has played to its end (or could not be decoded).
    virtual bool musicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;

    virtual void preloadEffect(const std::string& path) = 0;
    virtual void unloadEffect(const std::string& path) = 0;
    virtual void playEffect(unsigned id, const std::string& path, const EffectParams& params) = 0;
    virtual void pauseEffect(unsigned id) = 0;
    virtual void resumeEffect(unsigned id) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;

    // The run's clock moved on by `seconds`: what plays is mixed up to the new time.
    virtual void advance(double seconds) = 0;
    // The end of the run: outputs are written and closed; false when one could not be written (logged).
    virtual bool finish() = 0;
};

}  // namespace engine

#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/mix/Sound.h"

namespace engine {

// Our own mix of the music and the effects into 48 kHz 16-bit stereo. It depends on nothing but the
// decoded samples and the calls, so the same calls give the same bytes on every machine: the WAV of a
// run is exact and the device plays the same mix.
//
// Pitch resamples (0.5 to 2, linear interpolation); pan -1 (left) to 1 (right) lowers the other side,
// so at 0 a sound keeps its level on both; gain and the volumes are factors from 0 to 1. A mono sound
// plays on both sides.
class Mixer {
public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;

    void playMusic(SoundPtr sound, bool loop);
    void stopMusic() { _music.reset(); }
    void pauseMusic(bool paused);
    void rewindMusic();
    bool musicPlaying() const { return _music.has_value(); }
    void setMusicVolume(float volume);

    void playEffect(unsigned id, SoundPtr sound, const AudioBackend::EffectParams& params);
    void pauseEffect(unsigned id, bool paused);
    void stopEffect(unsigned id) { _effects.erase(id); }
    // While all are paused, an effect that starts waits for the resume with them (the background).
    void pauseAllEffects(bool paused);
    void stopAllEffects() { _effects.clear(); }
    void setEffectsVolume(float volume);

    // Nothing plays: the next frames are silence.
    bool silent() const;
    // Mixes the next `frames` frames into `out` (interleaved left, right); sounds that end are dropped.
    void mix(int16_t* out, size_t frames);

private:
    struct Voice {
        SoundPtr sound;
        double position = 0;  // in the sound's frames
        double step = 1;      // sound frames per output frame
        bool loop = false;
        bool paused = false;
        float left = 1, right = 1;
    };

    static Voice voice(SoundPtr sound, bool loop, float pitch, float pan, float gain);
    // Adds the voice's next frame times `volume`; false once it has ended.
    static bool add(Voice& v, float volume, float& left, float& right);

    std::optional<Voice> _music;
    std::map<unsigned, Voice> _effects;  // by id: the same order of addition on every machine
    float _musicVolume = 1;
    float _effectsVolume = 1;
    bool _effectsPaused = false;
};

}  // namespace engine

/*
 * Adds up the music voice and the effect voices frame by frame into interleaved stereo. Each voice
 * walks its sound with a fractional position and step, which covers sample rate conversion and
 * pitch alike. A voice that has run out is removed by mix; a paused one keeps its place and adds
 * nothing.
 */
#include "engine/audio/mix/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

int16_t toSample(float v) {
    return int16_t(std::clamp(std::lrint(v), -32768L, 32767L));
}

}  // namespace

Mixer::Voice Mixer::voice(SoundPtr sound, bool loop, float pitch, float pan, float gain) {
    Voice v;
    // Worked out before the move below empties `sound`. A sound at half of kRate with pitch 1
    // advances 0.5 frames per output frame.
    v.step = double(sound->rate) / kRate * std::clamp(pitch, 0.5f, 2.f);
    v.sound = std::move(sound);
    v.loop = loop;
    pan = std::clamp(pan, -1.f, 1.f);
    gain = std::clamp(gain, 0.f, 1.f);
    // Panning lowers the far side and leaves the near one at full gain: pan 0.5 with gain 1 gives
    // left 0.5 and right 1.
    v.left = gain * std::min(1.f, 1.f - pan);
    v.right = gain * std::min(1.f, 1.f + pan);
    return v;
}

void Mixer::playMusic(SoundPtr sound, bool loop) {
    _music = voice(std::move(sound), loop, 1.f, 0.f, 1.f);
}

void Mixer::pauseMusic(bool paused) {
    if (_music) _music->paused = paused;
}

void Mixer::rewindMusic() {
    if (_music) _music->position = 0;
}

void Mixer::setMusicVolume(float volume) {
    _musicVolume = std::clamp(volume, 0.f, 1.f);
}

void Mixer::playEffect(unsigned id, SoundPtr sound, const AudioBackend::EffectParams& p) {
    Voice& v = _effects[id] = voice(std::move(sound), p.loop, p.pitch, p.pan, p.gain);
    // An effect started while all are paused waits for the resume.
    v.paused = _effectsPaused;
}

void Mixer::pauseEffect(unsigned id, bool paused) {
    if (auto it = _effects.find(id); it != _effects.end()) it->second.paused = paused;
}

void Mixer::pauseAllEffects(bool paused) {
    _effectsPaused = paused;
    for (auto& [id, v] : _effects) v.paused = paused;
}

void Mixer::setEffectsVolume(float volume) {
    _effectsVolume = std::clamp(volume, 0.f, 1.f);
}

bool Mixer::silent() const {
    if (_music && !_music->paused) return false;
    return std::all_of(_effects.begin(), _effects.end(), [](const auto& e) { return e.second.paused; });
}

bool Mixer::add(Voice& v, float volume, float& left, float& right) {
    const Sound& s = *v.sound;
    const int64_t n = s.frames();
    if (n == 0) return false;
    if (v.position >= double(n)) {
        if (!v.loop) return false;
        // Keeps the overshoot so that a loop stays in time: with 10 frames, position 10.5 becomes
        // 0.5.
        v.position = std::fmod(v.position, double(n));
    }
    const int64_t i = int64_t(v.position);
    const float frac = float(v.position - double(i));
    // After the last frame a loop blends into its first one; otherwise -1 stands for silence.
    const int64_t next = i + 1 < n ? i + 1 : (v.loop ? 0 : -1);
    auto sample = [&](int64_t frame, int channel) -> float {
        if (frame < 0) return 0.f;
        // The channel is capped, so a mono sound feeds both sides.
        return float(s.samples[size_t(frame * s.channels + std::min(channel, s.channels - 1))]);
    };
    for (int c = 0; c < 2; ++c) {
        const float a = sample(i, c);
        // Linear interpolation: position 2.25 between samples 100 and 200 gives 125.
        const float value = frac == 0.f ? a : a + (sample(next, c) - a) * frac;
        (c == 0 ? left : right) += value * volume * (c == 0 ? v.left : v.right);
    }
    v.position += v.step;
    return true;
}

void Mixer::mix(int16_t* out, size_t frames) {
    for (size_t f = 0; f < frames; ++f) {
        float left = 0, right = 0;
        if (_music && !_music->paused && !add(*_music, _musicVolume, left, right)) _music.reset();
        for (auto it = _effects.begin(); it != _effects.end();) {
            // Pause is tested first, because add moves the voice on.
            if (!it->second.paused && !add(it->second, _effectsVolume, left, right))
                it = _effects.erase(it);
            else
                ++it;
        }
        out[2 * f] = toSample(left);
        out[2 * f + 1] = toSample(right);
    }
}

}  // namespace engine

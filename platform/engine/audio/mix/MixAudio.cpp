/*
 * Decodes files, hands them to the mixer as voices and, on each advance, renders the frames the
 * run's clock has gained into the WAV, the device or both. Effects are cached by path, failures
 * included, while music has a single slot of its own.
 */
#include "engine/audio/mix/MixAudio.h"

#include <cmath>

#include "engine/audio/mix/Decoder.h"
#include "engine/base/Log.h"

namespace engine {

std::unique_ptr<MixAudio> MixAudio::create(const Outputs& outputs, std::string& error) {
    std::unique_ptr<MixAudio> audio(new MixAudio(outputs.device));
    if (!outputs.wavPath.empty()) {
        if (!audio->_wav.open(outputs.wavPath, error)) return nullptr;
        audio->_haveWav = true;
    }
    return audio;
}

SoundPtr MixAudio::load(const std::string& path) {
    if (auto it = _sounds.find(path); it != _sounds.end()) return it->second;
    if (_undecodable.count(path)) return nullptr;
    std::string error;
    SoundPtr sound = decodeSound(path, error);
    if (!sound) {
        log("SimpleAudioEngine: cannot decode %s: %s", path.c_str(), error.c_str());
        _undecodable.insert(path);
        return nullptr;
    }
    return _sounds[path] = sound;
}

// Forgetting a failed decode as well lets the next play try the file again.
void MixAudio::unloadEffect(const std::string& path) {
    _sounds.erase(path);
    _undecodable.erase(path);
}

void MixAudio::preloadMusic(const std::string& path) {
    // A failed decode leaves _music null, so asking for the same path again decodes again.
    if (path == _musicPath && _music) return;
    std::string error;
    _music = decodeSound(path, error);
    _musicPath = path;
    if (!_music) log("SimpleAudioEngine: cannot decode %s: %s", path.c_str(), error.c_str());
}

void MixAudio::playMusic(const std::string& path, bool loop) {
    preloadMusic(path);
    if (!_music) {
        stopMusic(false);
        return;
    }
    openDevice();
    _mixer.playMusic(_music, loop);
}

void MixAudio::stopMusic(bool release) {
    _mixer.stopMusic();
    if (!release) return;
    _music.reset();
    _musicPath.clear();
}

void MixAudio::playEffect(unsigned id, const std::string& path, const EffectParams& params) {
    SoundPtr sound = load(path);
    if (!sound) return;
    openDevice();
    _mixer.playEffect(id, std::move(sound), params);
}

// The device is opened by the first sound, so a run that plays none opens nothing.
void MixAudio::openDevice() {
    if (!_wantDevice) return;
    // Cleared before the attempt, so a device that fails to open is not tried again at the next
    // sound.
    _wantDevice = false;
    std::string error;
    _device = SoundDevice::open(error);
    if (!_device) log("SimpleAudioEngine: no sound device (%s): the run is silent", error.c_str());
}

void MixAudio::advance(double seconds) {
    // Written this way round to refuse NaN along with zero and negative steps.
    if (!(seconds > 0)) return;
    _clock += seconds;
    // Frames come from the total clock, so rounding does not add up: steps worth 800.4 frames
    // reach 800, 1601 and 2401, giving blocks of 800, 801 and 800.
    const int64_t target = std::llround(_clock * Mixer::kRate);
    if (target <= _mixed) return;
    const size_t frames = size_t(target - _mixed);
    _mixed = target;
    if (!_haveWav && !_device) {
        // Nobody listens; the voices still move on so the clock stays true.
        if (_mixer.silent()) return;
    }
    // The zeros go out as they are when the mixer is silent, which keeps silences at full length
    // in the WAV.
    _buffer.assign(frames * Mixer::kChannels, 0);
    if (!_mixer.silent()) _mixer.mix(_buffer.data(), frames);
    if (_haveWav) _wav.append(_buffer.data(), frames);
    if (_device) _device->queue(_buffer.data(), frames);
}

bool MixAudio::finish() {
    _device.reset();
    if (!_haveWav) return true;
    // A second finish returns true without closing again, and later advances no longer append.
    _haveWav = false;
    std::string error;
    if (_wav.close(&error)) return true;
    log("SimpleAudioEngine: %s", error.c_str());
    return false;
}

}  // namespace engine

#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/mix/Mixer.h"
#include "engine/audio/mix/SoundDevice.h"
#include "engine/audio/mix/WavFile.h"

namespace engine {

// The real sound: files decoded on first use, mixed by our Mixer on the run's clock, and sent to the
// sound device (opened when the first sound plays), a WAV of the run, or both.
class MixAudio final : public AudioBackend {
public:
    struct Outputs {
        bool device = false;
        std::string wavPath;  // empty: no WAV
    };

    // Null with the reason in `error` when the WAV cannot be created.
    static std::unique_ptr<MixAudio> create(const Outputs& outputs, std::string& error);

    void preloadMusic(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic(bool release) override;
    void pauseMusic() override { _mixer.pauseMusic(true); }
    void resumeMusic() override { _mixer.pauseMusic(false); }
    void rewindMusic() override { _mixer.rewindMusic(); }
    bool musicPlaying() const override { return _mixer.musicPlaying(); }
    void setMusicVolume(float volume) override { _mixer.setMusicVolume(volume); }

    void preloadEffect(const std::string& path) override { load(path); }
    void unloadEffect(const std::string& path) override;
    void playEffect(unsigned id, const std::string& path, const EffectParams& params) override;
    void pauseEffect(unsigned id) override { _mixer.pauseEffect(id, true); }
    void resumeEffect(unsigned id) override { _mixer.pauseEffect(id, false); }
    void stopEffect(unsigned id) override { _mixer.stopEffect(id); }
    void pauseAllEffects() override { _mixer.pauseAllEffects(true); }
    void resumeAllEffects() override { _mixer.pauseAllEffects(false); }
    void stopAllEffects() override { _mixer.stopAllEffects(); }
    void setEffectsVolume(float volume) override { _mixer.setEffectsVolume(volume); }

    void advance(double seconds) override;
    bool finish() override;

private:
    explicit MixAudio(bool device) : _wantDevice(device) {}

    // The decoded sound, cached; null (logged once) when it cannot be decoded.
    SoundPtr load(const std::string& path);
    void openDevice();

    Mixer _mixer;
    std::map<std::string, SoundPtr> _sounds;
    std::set<std::string> _undecodable;
    SoundPtr _music;  // kept while it plays, or from its preload
    std::string _musicPath;
    WavFile _wav;
    bool _haveWav = false;
    bool _wantDevice;
    std::unique_ptr<SoundDevice> _device;
    double _clock = 0;   // seconds of the run
    int64_t _mixed = 0;  // frames made so far
    std::vector<int16_t> _buffer;
};

}  // namespace engine

#include "engine/audio/SimpleAudioEngine.h"

#include <algorithm>

#include "engine/base/Strict.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {

// --strict names a sound file that is asked for and not there.
void checkSoundFile(const std::string& path) {
    if (strict::enabled() && !path.empty() && FileUtils::getInstance()->fullPathForFilename(path).empty())
        strict::missing("sound", path);
}

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    static SimpleAudioEngine instance;
    return &instance;
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    checkSoundFile(path);
    _musicPath = path;
    _musicLoop = loop;
    _musicPlaying = !path.empty();
    _musicPaused = false;
}

void SimpleAudioEngine::stopBackgroundMusic(bool) {
    _musicPlaying = false;
    _musicPaused = false;
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    if (_musicPlaying) _musicPaused = true;
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    _musicPaused = false;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    _musicVolume = std::clamp(volume, 0.f, 1.f);
}

unsigned SimpleAudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan,
                                       float gain) {
    checkSoundFile(path);
    ++_effectCount;
    _lastEffect = EffectInfo{_effectCount, path, loop, pitch, pan, gain};
    return _effectCount;
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    _effectsVolume = std::clamp(volume, 0.f, 1.f);
}

void SimpleAudioEngine::reset() {
    *this = SimpleAudioEngine();
}

}  // namespace engine

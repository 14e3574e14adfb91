/*
 * Records what was asked to be heard and forwards it to the backend, which makes the sound. File
 * names are resolved to full paths first; a missing file still updates the recorded state but does
 * not reach the backend's play calls. A silent backend is installed from construction on, so the
 * calls need no null check. Volumes are kept here as well, so that a new backend can be given
 * them.
 */
#include "engine/audio/SimpleAudioEngine.h"

#include <algorithm>

#include "engine/audio/null/SilentAudio.h"
#include "engine/base/Log.h"
#include "engine/base/Strict.h"
#include "engine/io/FileUtils.h"

namespace engine {

SimpleAudioEngine::SimpleAudioEngine() : _backend(std::make_unique<SilentAudio>()) {}

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    static SimpleAudioEngine instance;
    return &instance;
}

// The old backend is finished before it is replaced, then the volumes are handed to the new one.
// Music and effects in progress are not started again on it.
void SimpleAudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    _backend->finish();
    _backend = backend ? std::move(backend) : std::make_unique<SilentAudio>();
    _backend->setMusicVolume(_musicVolume);
    _backend->setEffectsVolume(_effectsVolume);
}

std::string SimpleAudioEngine::find(const std::string& path) {
    if (path.empty()) return {};
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    // The insert succeeds just for a name's first miss, so the log gets one line per name, while
    // strict::missing is told each time.
    if (full.empty() && _reportedMissing.insert(path).second)
        log("SimpleAudioEngine: no sound file %s in the search paths", path.c_str());
    if (full.empty()) strict::missing("sound", path);
    return full;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& path) {
    if (std::string full = find(path); !full.empty()) _backend->preloadMusic(full);
}

// A missing file stops the music that was playing, yet its name and loop flag are still recorded.
void SimpleAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    const std::string full = find(path);
    _musicPath = path;
    _musicLoop = loop;
    _musicPlaying = !full.empty();
    _musicPaused = false;
    if (full.empty())
        _backend->stopMusic(false);
    else
        _backend->playMusic(full, loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool releaseData) {
    _musicPlaying = false;
    _musicPaused = false;
    _backend->stopMusic(releaseData);
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    if (!_musicPlaying) return;
    _musicPaused = true;
    _backend->pauseMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    _musicPaused = false;
    _backend->resumeMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    _backend->rewindMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() const {
    // _musicPlaying stays true when a track runs out, so the backend has to be asked whether the
    // end was reached.
    return _musicPlaying && !_musicPaused && _backend->musicPlaying();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    _musicVolume = std::clamp(volume, 0.f, 1.f);
    _backend->setMusicVolume(_musicVolume);
}

void SimpleAudioEngine::preloadEffect(const std::string& path) {
    if (std::string full = find(path); !full.empty()) _backend->preloadEffect(full);
}

void SimpleAudioEngine::unloadEffect(const std::string& path) {
    // Goes to FileUtils directly instead of through find, so unloading a missing sound logs and
    // reports nothing.
    if (std::string full = FileUtils::getInstance()->fullPathForFilename(path); !full.empty())
        _backend->unloadEffect(full);
}

unsigned SimpleAudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan,
                                       float gain) {
    // Counted before the lookup, so ids start at 1 and a missing file uses one up too: if the
    // second of three calls finds no file, the ids are still 1, 2 and 3.
    ++_effectCount;
    _lastEffect = EffectInfo{_effectCount, path, loop, pitch, pan, gain};
    if (std::string full = find(path); !full.empty())
        _backend->playEffect(_effectCount, full, {loop, pitch, pan, gain});
    return _effectCount;
}

void SimpleAudioEngine::pauseAllEffects() {
    _effectsPaused = true;
    _backend->pauseAllEffects();
}

void SimpleAudioEngine::resumeAllEffects() {
    _effectsPaused = false;
    _backend->resumeAllEffects();
}

void SimpleAudioEngine::stopAllEffects() {
    _effectsPaused = false;
    _backend->stopAllEffects();
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    _effectsVolume = std::clamp(volume, 0.f, 1.f);
    _backend->setEffectsVolume(_effectsVolume);
}

void SimpleAudioEngine::reset() {
    _backend = std::make_unique<SilentAudio>();
    _reportedMissing.clear();
    _musicPath.clear();
    _musicPlaying = _musicPaused = _musicLoop = false;
    _musicVolume = _effectsVolume = 1.f;
    _effectsPaused = false;
    _effectCount = 0;
    _lastEffect = {};
}

}  // namespace engine

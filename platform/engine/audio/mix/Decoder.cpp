/*
 * Reads a sound file block by block through libsndfile, bound at run time, and returns its samples
 * as one interleaved 16-bit buffer with rate and channel count. Failures come back as null plus a
 * reason in the caller's string.
 */
#include "engine/audio/mix/Decoder.h"

#include <sndfile.h>

#include "engine/base/LazyLibrary.h"

namespace engine {

namespace {

struct SndFile {
    decltype(&::sf_open) open;
    decltype(&::sf_readf_short) readf_short;
    decltype(&::sf_close) close;
    decltype(&::sf_strerror) strerror;
};

// The static initialiser binds the functions once; a failed attempt is not repeated, and its
// stored reason is copied out on each later call.
const SndFile* sndfile(std::string& error) {
    static SndFile s{};
    static std::string failure;
    static const SndFile* const loaded = LazyLibrary::bindTable("libsndfile.so.1", s,
                                                                {{"sf_open", &s.open},
                                                                 {"sf_readf_short", &s.readf_short},
                                                                 {"sf_close", &s.close},
                                                                 {"sf_strerror", &s.strerror}},
                                                                failure);
    if (!loaded) error = failure;
    return loaded;
}

}  // namespace

SoundPtr decodeSound(const std::string& path, std::string& error) {
    const SndFile* lib = sndfile(error);
    if (!lib) return nullptr;
    SF_INFO info{};
    SNDFILE* file = lib->open(path.c_str(), SFM_READ, &info);
    if (!file) {
        // No handle exists after a failed open, so libsndfile is asked for its global last error.
        error = lib->strerror(nullptr);
        return nullptr;
    }
    auto sound = std::make_shared<Sound>();
    sound->rate = info.samplerate;
    sound->channels = info.channels;
    // Reads count frames, not samples: a full stereo block is 4096 frames, or 8192 values.
    std::vector<int16_t> chunk(size_t(4096) * size_t(info.channels > 0 ? info.channels : 1));
    for (;;) {
        const sf_count_t got = lib->readf_short(file, chunk.data(), 4096);
        if (got <= 0) break;
        sound->samples.insert(sound->samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
    }
    lib->close(file);
    // Tested after the close, so a refused file is closed too.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
        error = "has " + std::to_string(info.channels) + " channels (one or two are played)";
        return nullptr;
    }
    return sound;
}

}  // namespace engine

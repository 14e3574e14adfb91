#pragma once

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct TestSound {
    int rate = 48000;
    int channels = 1;
    std::vector<int16_t> samples;  // interleaved

    size_t frames() const { return samples.size() / size_t(channels); }
};

// A square wave of `amplitude` (never a zero sample), `seconds` long.
inline TestSound squareWave(int rate, int channels, double seconds, int16_t amplitude, int hz = 100) {
    TestSound s{rate, channels, {}};
    const size_t frames = size_t(seconds * rate + 0.5);
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s.samples.push_back((f * 2 * size_t(hz) / size_t(rate)) % 2 ? int16_t(-amplitude) : amplitude);
    return s;
}

// Written through libsndfile: format SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_OGG | SF_FORMAT_VORBIS
// or SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III.
inline bool writeSound(const std::filesystem::path& path, int format, const TestSound& s) {
    std::filesystem::create_directories(path.parent_path());
    SF_INFO info{};
    info.samplerate = s.rate;
    info.channels = s.channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    const sf_count_t n = sf_writef_short(f, s.samples.data(), sf_count_t(s.frames()));
    return sf_close(f) == 0 && n == sf_count_t(s.frames());
}

inline bool writeWav(const std::filesystem::path& path, const TestSound& s) {
    return writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, s);
}

// Any file libsndfile reads; `ok` false when it cannot.
inline TestSound readSound(const std::filesystem::path& path, bool& ok) {
    SF_INFO info{};
    TestSound s;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ok = f != nullptr;
    if (!f) return s;
    s.rate = info.samplerate;
    s.channels = info.channels;
    s.samples.resize(size_t(info.frames) * size_t(info.channels));
    s.samples.resize(size_t(sf_readf_short(f, s.samples.data(), info.frames)) * size_t(info.channels));
    sf_close(f);
    return s;
}

// The first frame with a sample other than 0 at or after `from`; frames() when none.
inline size_t firstSound(const TestSound& s, size_t from = 0) {
    for (size_t f = from; f < s.frames(); ++f)
        for (int c = 0; c < s.channels; ++c)
            if (s.samples[f * size_t(s.channels) + size_t(c)] != 0) return f;
    return s.frames();
}

inline bool silentFrame(const TestSound& s, size_t f) {
    for (int c = 0; c < s.channels; ++c)
        if (s.samples[f * size_t(s.channels) + size_t(c)] != 0) return false;
    return true;
}

}  // namespace testsupport

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// A decoded sound: 16-bit samples at the file's own rate, one or two channels interleaved.
struct Sound {
    int rate = 48000;
    int channels = 1;
    std::vector<int16_t> samples;

    int64_t frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
};

using SoundPtr = std::shared_ptr<const Sound>;

}  // namespace engine

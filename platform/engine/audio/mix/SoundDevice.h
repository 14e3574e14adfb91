#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// The sound device through SDL2's audio, loaded on first use: the mixer's frames are queued as they
// are made, so the device plays the run's mix a moment behind its clock.
class SoundDevice {
public:
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Null with the reason in `error` (no SDL2, no audio driver, no device).
    static std::unique_ptr<SoundDevice> open(std::string& error);
    void queue(const int16_t* frames, size_t count);

private:
    explicit SoundDevice(uint32_t id) : _id(id) {}
    uint32_t _id;
};

}  // namespace engine

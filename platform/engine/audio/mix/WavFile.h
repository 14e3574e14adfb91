#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace engine {

// A 48 kHz 16-bit stereo WAV written as the run goes; the sizes in its header are set by close().
class WavFile {
public:
    WavFile() = default;
    ~WavFile() { close(); }
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // Creates (or empties) the file; false with the reason in `error`.
    bool open(const std::string& path, std::string& error);
    void append(const int16_t* frames, size_t count);
    // False when a write failed, with the reason in `error`.
    bool close(std::string* error = nullptr);

private:
    void write(const uint8_t* bytes, size_t size);

    std::FILE* _file = nullptr;
    std::string _path;
    uint64_t _frames = 0;
    int _error = 0;  // the first failed write's errno
};

}  // namespace engine

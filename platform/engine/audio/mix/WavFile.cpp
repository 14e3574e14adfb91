/*
 * Writes 16-bit samples to a WAV file as they arrive. open() puts down a 44-byte header with no
 * samples counted, append() adds little-endian samples after it, and close() goes back to write
 * the header again with the real sizes. The first failure is kept in `_error`; later writes are
 * skipped and close() reports it.
 */
#include "engine/audio/mix/WavFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/audio/mix/Mixer.h"

namespace engine {

namespace {

// Byte by byte, low first, so the file is the same whatever the machine's byte order: 0x1234 gives
// 34 12. Bits above 16 are dropped.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void tag(std::vector<uint8_t>& out, const char (&t)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i]));
}

std::vector<uint8_t> header(uint32_t dataBytes) {
    constexpr uint32_t blockAlign = Mixer::kChannels * 2;
    std::vector<uint8_t> h;
    tag(h, "RIFF");
    // RIFF's size leaves out its own tag and size field: 44 header bytes - 8 = 36, plus the
    // samples.
    put32(h, 36 + dataBytes);
    tag(h, "WAVE");
    tag(h, "fmt ");
    put32(h, 16);
    put16(h, 1);  // PCM
    put16(h, Mixer::kChannels);
    put32(h, Mixer::kRate);
    put32(h, Mixer::kRate * blockAlign);
    put16(h, blockAlign);
    put16(h, 16);
    tag(h, "data");
    put32(h, dataBytes);
    return h;
}

}  // namespace

bool WavFile::open(const std::string& path, std::string& error) {
    close();
    _file = std::fopen(path.c_str(), "wb");
    if (!_file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    _path = path;
    _frames = 0;
    _error = 0;
    const auto h = header(0);
    write(h.data(), h.size());
    return true;
}

void WavFile::write(const uint8_t* bytes, size_t size) {
    if (_error == 0 && std::fwrite(bytes, 1, size, _file) != size) _error = errno ? errno : EIO;
}

// A WAV holds at most 4 GiB of samples (about 6 hours); a longer run keeps its first hours.
constexpr uint64_t kMaxFrames = (0xFFFFFFFFull - 36) / (Mixer::kChannels * 2);

void WavFile::append(const int16_t* frames, size_t count) {
    if (!_file || _error) return;
    // At the limit this becomes 0 and further calls write nothing, which keeps 36 + dataBytes
    // within 32 bits.
    count = size_t(std::min<uint64_t>(count, kMaxFrames - _frames));
    std::vector<uint8_t> bytes;
    bytes.reserve(count * Mixer::kChannels * 2);
    for (size_t i = 0; i < count * Mixer::kChannels; ++i) put16(bytes, uint16_t(frames[i]));
    write(bytes.data(), bytes.size());
    _frames += count;
}

bool WavFile::close(std::string* error) {
    if (!_file) return true;
    const auto h = header(uint32_t(_frames * Mixer::kChannels * 2));
    if (_error == 0 && std::fseek(_file, 0, SEEK_SET) != 0) _error = errno;
    write(h.data(), h.size());
    // fclose flushes what is still buffered, so a full disk may show only here.
    if (std::fclose(_file) != 0 && _error == 0) _error = errno ? errno : EIO;
    _file = nullptr;
    if (_error && error) *error = "cannot write " + _path + ": " + std::strerror(_error);
    return _error == 0;
}

}  // namespace engine

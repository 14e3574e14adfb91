#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Cuts a connection's byte stream into frames: a 4-byte big-endian length (flag byte plus body), one
// flag byte, the body. Holds only bytes, so the worker can drive it under its receive lock.
class FrameReader {
public:
    // The largest frame length accepted (4 MiB). Longer ones, and lengths of 0 or 1 (no body), close the
    // connection before anything is allocated for them.
    static constexpr uint32_t kMaxFrameLength = 4u * 1024 * 1024;
    static constexpr int32_t kHeaderSize = 5;
    static constexpr int32_t kReadChunk = 1024;

    enum class Step { More, Frame, Invalid };

    FrameReader();

    // Back to the start of a header; the buffer keeps its storage.
    void reset();
    // How many bytes the next read may take: min(1024, what the current part still lacks).
    int32_t wanted() const;
    // Appends n ≤ wanted() bytes. Frame: a whole body is ready in body() and frameFlag() (valid until the
    // next append or reset). Invalid: the header announced a length this reader refuses.
    Step append(const uint8_t* data, size_t n);

    bool readingHeader() const { return _readingHeader; }
    int32_t bytesNeeded() const { return _bytesNeeded; }
    int bodyFlag() const { return _bodyFlag; }    // -1 while no header is pending
    int frameFlag() const { return _frameFlag; }  // flag byte of the frame just completed
    const std::vector<uint8_t>& body() const { return _body; }

private:
    std::vector<uint8_t> _buffer;
    std::vector<uint8_t> _body;
    int32_t _bytesNeeded = kHeaderSize;
    bool _readingHeader = true;
    int _bodyFlag = -1;
    int _frameFlag = -1;
};

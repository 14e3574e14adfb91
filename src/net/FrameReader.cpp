/*
 * Cuts a byte stream into frames by collecting a header, then the body it announces, and starting
 * over. The caller reads at most wanted() bytes, passes them to append() and takes the body on
 * Step::Frame.
 */
#include "net/FrameReader.h"

#include <algorithm>

FrameReader::FrameReader() {
    _buffer.reserve(512);
}

void FrameReader::reset() {
    _buffer.clear();
    _body.clear();
    _bytesNeeded = kHeaderSize;
    _readingHeader = true;
    _bodyFlag = -1;
}

int32_t FrameReader::wanted() const {
    return std::min<int32_t>(kReadChunk, _bytesNeeded - static_cast<int32_t>(_buffer.size()));
}

FrameReader::Step FrameReader::append(const uint8_t* data, size_t n) {
    // Bytes beyond wanted() are dropped, not kept for the next frame.
    n = std::min(n, static_cast<size_t>(std::max(wanted(), 0)));
    _buffer.insert(_buffer.end(), data, data + n);
    if (static_cast<int32_t>(_buffer.size()) < _bytesNeeded) return Step::More;

    if (_readingHeader) {
        uint32_t length = uint32_t(_buffer[0]) << 24 | uint32_t(_buffer[1]) << 16 |
                          uint32_t(_buffer[2]) << 8 | uint32_t(_buffer[3]);
        // The length includes the flag byte already read with the header: bytes 0 0 0 6 2 mean
        // flag 2 and a body of 5 bytes. A length of 1 would leave no body.
        if (length <= 1 || length > kMaxFrameLength) {
            reset();
            return Step::Invalid;
        }
        _bytesNeeded = static_cast<int32_t>(length - 1);
        _bodyFlag = _buffer[4];
        _readingHeader = false;
        _buffer.clear();
        return Step::More;
    }

    _body.swap(_buffer);
    _buffer.clear();
    _frameFlag = _bodyFlag;
    _bodyFlag = -1;
    _readingHeader = true;
    _bytesNeeded = kHeaderSize;
    return Step::Frame;
}

/*
 * Keeps bytes in one zero-filled block that is allocated on first need and swapped for a larger
 * one as appends require. Allocations do not throw: a failed one leaves the contents as they were
 * before the append, which is logged and skipped.
 */
#include "net/PacketBuffer.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "engine/base/Log.h"

PacketBuffer* PacketBuffer::create() {
    return new PacketBuffer();
}

PacketBuffer* PacketBuffer::create(int32_t size) {
    auto* buffer = create();
    buffer->init(size);
    return buffer;
}

PacketBuffer* PacketBuffer::create(const unsigned char* data, int32_t len) {
    auto* buffer = create();
    buffer->init(data, len);
    return buffer;
}

void PacketBuffer::init(int32_t size) {
    if (size < 0) size = 0;
    _length = 0;
    if (_data && size == _capacity) {
        std::memset(_data.get(), 0, static_cast<size_t>(size));
        return;
    }
    _data.reset(new (std::nothrow) char[static_cast<size_t>(size)]());
    _capacity = _data ? size : 64;  // out of memory: like a buffer never given storage
}

void PacketBuffer::init(const unsigned char* data, int32_t len) {
    // The source must not lie in this buffer, because init zeroes or frees the storage before
    // append reads it.
    init(len);
    append(data, len);
}

bool PacketBuffer::reserve(int64_t needed) {
    if (!_data) {
        _data.reset(new (std::nothrow) char[static_cast<size_t>(_capacity)]());
        if (!_data) return false;
    }
    if (needed <= _capacity) return true;
    if (needed > std::numeric_limits<int32_t>::max()) return false;
    // From capacity 64, a need of 100 gives 128 and a need of 200 gives 200; capacity 0 also
    // works, since the need then wins.
    int64_t grown = needed >= 2 * int64_t{_capacity} ? needed : 2 * int64_t{_capacity};
    // When doubling would pass the 32-bit range, only the exact need is allocated.
    if (grown > std::numeric_limits<int32_t>::max()) grown = needed;
    std::unique_ptr<char[]> bigger(new (std::nothrow) char[static_cast<size_t>(grown)]());
    if (!bigger) return false;
    std::memcpy(bigger.get(), _data.get(), static_cast<size_t>(_length));
    _data = std::move(bigger);
    _capacity = static_cast<int32_t>(grown);
    return true;
}

void PacketBuffer::append(const unsigned char* data, int32_t len) {
    if (len < 0 || (len > 0 && !data)) return;
    // The sum is taken in 64 bits so that it cannot wrap before reserve checks it.
    if (!reserve(int64_t{_length} + len)) {
        engine::log("%s : %s", "append", "packet buffer cannot grow");
        return;
    }
    if (len > 0) std::memcpy(_data.get() + _length, data, static_cast<size_t>(len));
    _length += len;
}

void PacketBuffer::dump() {
    std::string text;
    text.reserve(static_cast<size_t>(_length) * 3);
    char hex[4];
    for (int32_t i = 0; i < _length; ++i) {
        // Without the cast, a signed char 0xFF would widen to FFFFFFFF and be cut to "FFF".
        std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(_data[i]));
        text += hex;
    }
    engine::log("dump packet(%ld):\n%s\n", static_cast<long>(_length), text.c_str());
}

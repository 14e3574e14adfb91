#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PacketBuffer;

// Inflate of gzip-compressed frame bodies.
class GZipUtils {
public:
    // Inflates a gzip stream into `out`. False (out emptied) on a data, memory or dictionary error, or
    // when the result would pass `limit` bytes: a small frame must not expand without bound. A stream
    // that ends early yields what was inflated so far.
    static bool inflateGzip(const uint8_t* data, size_t len, size_t limit, std::vector<uint8_t>& out);
    // The same for a whole buffer, up to the frame limit: a new buffer the caller owns, or null.
    static PacketBuffer* decompress(const PacketBuffer* body);
};

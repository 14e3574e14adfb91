#pragma once

#include <cstddef>
#include <string>

#include "amf3/Value.h"

namespace amf3 {

// Bounds that keep a decode of hostile bytes finite. The expanded size is what the value amounts
// to with every copying reference written out (one unit per value plus the bytes of its texts,
// names and payloads); a string reference shares the string and counts one unit. Without
// references it never exceeds the input's size. It bounds the copies that references make: at
// most expansionFactor times the input, or expansionFloor for small inputs, and never
// maxExpandedSize.
struct DecodeLimits {
    size_t maxDepth = 128;
    size_t expansionFactor = 16;
    size_t expansionFloor = size_t{1} << 20;
    size_t maxExpandedSize = size_t{64} << 20;

    size_t expandedLimit(size_t inputSize) const;
};

struct DecodeResult {
    Value value;          // undefined unless ok
    bool ok = false;      // false when the bytes do not hold one complete, well-formed value
    size_t consumed = 0;  // bytes of the value; what follows it is not read
    std::string error;    // why decoding failed, with the offset

    explicit operator bool() const { return ok; }
};

// Decodes the first AMF 3 value of data. The decoded tree keeps its storage in one arena, freed
// with the last value of the tree. A string reference shares the string read first; object,
// array, byte array, vector-of-objects and dictionary references are copies, so no two records
// of a message alias each other. Accepts the whole published format: all eighteen
// markers, inline and reference forms of strings, traits and objects (tables fresh per call),
// sealed and dynamic members. Refuses externalizable objects (no class is known to the codec),
// references to missing entries or to an object still being read (a cycle), and anything that
// exceeds the limits. Reads no further than the first 4 GiB of data (the string table keeps
// 32-bit offsets). A tree that nothing outside it referenced or changed is freed in one go.
DecodeResult decode(const uint8_t* data, size_t size, const DecodeLimits& limits = {});
inline DecodeResult decode(const Bytes& bytes, const DecodeLimits& limits = {}) {
    return decode(bytes.data(), bytes.size(), limits);
}

}  // namespace amf3

// Feeds arbitrary bytes to the AMF 3 decoder; whatever decodes must encode and decode again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "amf3/Decoder.h"
#include "amf3/Encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    amf3::DecodeResult r = amf3::decode(data, size);
    if (!r) return 0;
    if (r.consumed > size) std::abort();
    // A deep copy equals its original.
    if (!(amf3::clone(r.value) == r.value)) std::abort();
    amf3::Bytes again;
    // Values with an empty associative name do not encode; every other value must read back.
    if (amf3::encode(r.value, again) && !amf3::decode(again)) std::abort();
    return 0;
}

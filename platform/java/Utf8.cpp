/*
 * Decodes one character per call: the lead byte sets the length, each further byte adds six bits,
 * and `cp` is written only on success.
 */
#include "java/Utf8.h"

namespace java {

bool decodeUtf8(std::string_view text, size_t& i, char32_t& cp) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    // Read without a bounds check, so callers must pass `i` below text.size().
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    }
    const size_t length = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) {
        ++i;
        return false;
    }
    // Strips the length marker from the lead byte: C3 A9 starts as 3, then becomes 3 << 6 | 0x29 =
    // 0xE9.
    char32_t value = b0 & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        value = (value << 6) | (b & 0x3F);
    }
    // The smallest value allowed for each length, indexed by it.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++i;
        return false;
    }
    cp = value;
    i += length;
    return true;
}

}  // namespace java

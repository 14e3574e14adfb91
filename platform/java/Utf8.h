#pragma once

#include <cstddef>
#include <string_view>

namespace java {

// Reads the UTF-8 character at text[i] into `cp` and moves `i` past it. False for bytes that are not
// a well-formed character (a stray or cut sequence, an overlong form, a surrogate, beyond U+10FFFF):
// `i` then moves past the first byte only.
bool decodeUtf8(std::string_view text, size_t& i, char32_t& cp);

}  // namespace java

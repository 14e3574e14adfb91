#pragma once

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

// Whole-text number reads for the command line and the events file: the entire text must be the
// number, and a value out of range or not finite is refused.
inline bool parseInt(const std::string& text, int64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

// Digits only, but more than a 64-bit count holds.
inline bool tooLarge(const std::string& text) {
    int64_t v = 0;
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos && !parseInt(text, v);
}

template <typename Float>
bool parseFinite(const std::string& text, Float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || !std::isfinite(static_cast<Float>(v)))
        return false;
    out = static_cast<Float>(v);
    return true;
}

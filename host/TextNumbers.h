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

template <typename Float>
bool parseFinite(const std::string& text, Float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || !std::isfinite(static_cast<Float>(v))) return false;
    out = static_cast<Float>(v);
    return true;
}

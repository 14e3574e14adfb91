/*
 * Converts numbers to text and reads them back from the front of a text. The readers skip white
 * space, take a sign and digits and ignore whatever follows, so text without a number gives zero
 * and not an error. leadingInt adds up the digits itself, while leadingDouble only finds where the
 * number ends and leaves the conversion to strtod.
 */
#include "core/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr size_t kNumberBuffer = 64;

template <typename T>
std::string format(const char* fmt, T value) {
    char buffer[kNumberBuffer] = {};
    int n = std::snprintf(buffer, sizeof buffer, fmt, value);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
    // The text did not fit, and n is the full length it needs: 1e300 with "%f" takes 308
    // characters, so it is formatted again into a string of that size.
    std::string text(static_cast<size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, fmt, value);
    return text;
}

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t skipSpace(std::string_view text, size_t i) {
    while (i < text.size() && isSpace(text[i])) ++i;
    return i;
}

size_t skipDigits(std::string_view text, size_t i) {
    while (i < text.size() && isDigit(text[i])) ++i;
    return i;
}

}  // namespace

std::string numberToText(int32_t value) {
    return format("%d", value);
}

std::string numberToText(double value) {
    return format("%f", value);
}

int32_t leadingInt(std::string_view text) {
    size_t i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // One above the largest int32, so that "-2147483648" keeps its exact value; the positive side
    // is cut back by one after the loop.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Capping after each digit keeps a long run of digits from overflowing the 64-bit
        // magnitude.
        if (magnitude > kLimit) magnitude = kLimit;
    }
    int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

double leadingDouble(std::string_view text) {
    size_t begin = skipSpace(text, 0);
    size_t i = begin;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t intEnd = skipDigits(text, i);
    size_t end = intEnd;
    bool digits = intEnd > i;
    if (end < text.size() && text[end] == '.') {
        size_t fracEnd = skipDigits(text, end + 1);
        // A point needs a digit on at least one side: "5." and ".5" are numbers, "." is not.
        if (digits || fracEnd > end + 1) {
            digits = true;
            end = fracEnd;
        }
    }
    if (!digits) return 0.0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t e = end + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        size_t expEnd = skipDigits(text, e);
        // An exponent without digits is left out, so "2e+" reads as 2.
        if (expEnd > e) end = expEnd;
    }
    // strtod sees only the decimal part, so "inf", "nan" and hex forms never get through.
    std::string number(text.substr(begin, end - begin));
    return std::strtod(number.c_str(), nullptr);
}

float narrowToFloat(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    // The range is tested first because casting a double beyond float's range is undefined. NaN
    // fails both tests and reaches the cast.
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

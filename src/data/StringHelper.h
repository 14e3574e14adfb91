#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ExtraParams.h"
#include "engine/base/Ref.h"

// String utilities; several file formats rely on the exact split and replace rules.
class StringHelper : public engine::Ref {
public:
    // Appends the pieces of text to out. The separator is a set of characters: a run of them
    // separates once, a leading one yields an empty first piece, trailing ones yield nothing.
    static void split(const std::string& text, const std::string& separators, std::vector<std::string>& out);
    // Every non-overlapping occurrence of pattern, from the left; an empty pattern changes nothing.
    static std::string replace(const std::string& text, const std::string& pattern,
                               const std::string& replacement);
    static bool endsWith(const std::string& text, const std::string& suffix);
    // The part after the last "/" (the whole path without one).
    static std::string getFileName(const std::string& path);
    // The key=value lines of a text file found through the search paths.
    static ExtraParams readConfig(const std::string& path);
};

std::string intToString(int32_t value);
std::string doubleToString(double value);  // "%f", never cut short
std::string boolToString(bool value);
int32_t stringToInt(const std::string& text);  // leading decimal integer, saturating; 0 when none
// The BKDR hash (seed 131) of the bytes as signed chars, low 31 bits.
int32_t BKDRHash(const char* text);

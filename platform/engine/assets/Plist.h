#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace engine {

// An XML property list value (Apple's format), as atlases and animation files use it.
struct PlistValue {
    enum class Type { NONE, STRING, INTEGER, REAL, BOOLEAN, DATE, DATA, ARRAY, DICT };

    Type type = Type::NONE;
    std::string text;  // string, number, date and data values as written
    bool boolean = false;
    std::vector<PlistValue> array;
    std::map<std::string, PlistValue> dict;

    bool isDict() const { return type == Type::DICT; }
    // Null when this is not a dict or the key is missing.
    const PlistValue* find(const std::string& key) const;
    const PlistValue* findDict(const std::string& key) const;
    // Scalar reads; false when the value has another type or does not parse.
    bool asInt(int& out) const;
    bool asFloat(float& out) const;
    bool asBool(bool& out) const;  // <true/>, <false/>, or a number (non-zero is true)
};

// Parses a whole property list document; false (and `out` untouched) when it is malformed.
bool parsePlist(const std::string& xml, PlistValue& out);

// The geometry strings of atlases: "{x,y}" and "{{x,y},{w,h}}" (blanks allowed). False on anything else.
bool parsePlistPoint(const std::string& text, Vec2& out);
bool parsePlistSize(const std::string& text, Size& out);
bool parsePlistRect(const std::string& text, Rect& out);

}  // namespace engine

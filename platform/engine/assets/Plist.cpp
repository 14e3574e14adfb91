/*
 * Turns property list XML into a tree of PlistValue and reads numbers and geometry out of its
 * text. parseValue() and parseDict() call each other down the tree, and scalars are stored as
 * written. Conversion waits until asFloat(), asInt(), asBool() or one of the geometry parsers asks
 * for it. A failure anywhere in the tree fails the whole parse.
 */
#include "engine/assets/Plist.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

using tinyxml2::XMLElement;

bool parseValue(const XMLElement* e, PlistValue& out, int depth);

// Children must come in pairs, a key element and then its value. If a key occurs twice, the later
// value replaces the earlier one.
bool parseDict(const XMLElement* e, PlistValue& out, int depth) {
    out.type = PlistValue::Type::DICT;
    for (const XMLElement* k = e->FirstChildElement(); k; k = k->NextSiblingElement()) {
        if (std::strcmp(k->Name(), "key") != 0) return false;
        const XMLElement* v = k->NextSiblingElement();
        if (!v) return false;
        PlistValue value;
        if (!parseValue(v, value, depth + 1)) return false;
        out.dict[k->GetText() ? k->GetText() : ""] = std::move(value);
        // Moves onto the value, so that the loop's own step lands on the next key.
        k = v;
    }
    return true;
}

bool parseValue(const XMLElement* e, PlistValue& out, int depth) {
    // The root is at depth 0, so values down to depth 64 are accepted and one at 65 fails the
    // document.
    if (depth > 64) return false;  // a hostile file nested without end
    const std::string name = e->Name();
    const char* text = e->GetText();
    struct Scalar {
        const char* tag;
        PlistValue::Type type;
    };
    static constexpr Scalar kScalars[] = {{"string", PlistValue::Type::STRING},
                                          {"integer", PlistValue::Type::INTEGER},
                                          {"real", PlistValue::Type::REAL},
                                          {"date", PlistValue::Type::DATE},
                                          {"data", PlistValue::Type::DATA}};
    for (const auto& s : kScalars) {
        if (name == s.tag) {
            out.type = s.type;
            // GetText() is null for an element without text, such as an empty string element, and
            // that is kept as an empty string.
            out.text = text ? text : "";
            return true;
        }
    }
    if (name == "true" || name == "false") {
        out.type = PlistValue::Type::BOOLEAN;
        out.boolean = name == "true";
        return true;
    }
    // The depth is passed on unchanged because parseDict() adds one for its values.
    if (name == "dict") return parseDict(e, out, depth);
    if (name == "array") {
        out.type = PlistValue::Type::ARRAY;
        for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            out.array.emplace_back();
            if (!parseValue(c, out.array.back(), depth + 1)) return false;
        }
        return true;
    }
    return false;
}

// Reads the numbers of a brace-and-comma string in order; false if anything else is in it.
bool parseNumbers(const std::string& text, float* out, size_t count) {
    // Braces, commas and blanks only separate numbers. "{{1,2},{3,4}}" with a count of 4 fills out
    // with 1, 2, 3, 4.
    size_t n = 0;
    const char* p = text.c_str();
    while (*p) {
        if (*p == '{' || *p == '}' || *p == ',' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
            ++p;
            continue;
        }
        char* end = nullptr;
        errno = 0;
        const float v = std::strtof(p, &end);
        // Rejects text that is no number, a value outside float's range, and one number too many.
        // The last test comes before the write, so out never receives more than count values.
        if (end == p || errno == ERANGE || n == count) return false;
        out[n++] = v;
        p = end;
    }
    return n == count;
}

}  // namespace

const PlistValue* PlistValue::find(const std::string& key) const {
    if (type != Type::DICT) return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
}

const PlistValue* PlistValue::findDict(const std::string& key) const {
    const PlistValue* v = find(key);
    return v && v->type == Type::DICT ? v : nullptr;
}

bool PlistValue::asFloat(float& out) const {
    if (type != Type::INTEGER && type != Type::REAL && type != Type::STRING) return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE) return false;
    out = v;
    return true;
}

// The value passes through float and loses its fraction: "2.9" gives 2 and "-2.9" gives -2.
bool PlistValue::asInt(int& out) const {
    float v = 0;
    // 2147483520 is the largest float below 2^31; the next one up is 2^31 itself, which does not
    // fit a 32-bit int.
    if (!asFloat(v) || v < -2147483648.f || v > 2147483520.f) return false;
    out = int(v);
    return true;
}

bool PlistValue::asBool(bool& out) const {
    if (type == Type::BOOLEAN) {
        out = boolean;
        return true;
    }
    float v = 0;
    if (!asFloat(v)) return false;
    out = v != 0;
    return true;
}

bool parsePlist(const std::string& xml, PlistValue& out) {
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return false;
    const XMLElement* root = doc.RootElement();
    if (!root) return false;
    // The plist wrapper is optional. An empty one leaves root null, which the next check turns
    // into a failure.
    if (std::strcmp(root->Name(), "plist") == 0) root = root->FirstChildElement();
    if (!root) return false;
    // Parsing into a local keeps a half-built tree out of the caller's value when a later element
    // is bad.
    PlistValue value;
    if (!parseValue(root, value, 0)) return false;
    out = std::move(value);
    return true;
}

bool parsePlistPoint(const std::string& text, Vec2& out) {
    float v[2];
    if (!parseNumbers(text, v, 2)) return false;
    out = Vec2(v[0], v[1]);
    return true;
}

bool parsePlistSize(const std::string& text, Size& out) {
    float v[2];
    if (!parseNumbers(text, v, 2)) return false;
    out = Size(v[0], v[1]);
    return true;
}

// The four numbers are taken in the order x, y, width, height.
bool parsePlistRect(const std::string& text, Rect& out) {
    float v[4];
    if (!parseNumbers(text, v, 4)) return false;
    out = Rect(v[0], v[1], v[2], v[3]);
    return true;
}

}  // namespace engine

/*
 * Helpers for the AMF 3 tests that turn readable hex text into bytes and back, and build or unpack
 * small values in one expression. Everything is inline, so several test sources can include it.
 */
#pragma once

#include <cstdio>
#include <string>

#include "amf3/Value.h"

namespace amf3test {

// "0A 0B 01" -> bytes; blanks are ignored.
inline amf3::Bytes hex(const std::string& text) {
    amf3::Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    // Takes the digits in pairs and drops an odd one at the end: "0A 0B 0" gives two bytes. A pair
    // that does not start with a hex digit makes std::stoul throw.
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string toHex(const amf3::Bytes& bytes) {
    std::string out;
    // Room for the longest piece, a blank, two digits and the closing zero.
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", b);
        out += buf;
    }
    return out;
}

inline amf3::Value dyn(std::initializer_list<std::pair<std::string, amf3::Value>> members) {
    auto v = amf3::Value::dynamicObject();
    for (const auto& [name, member] : members) v.asObject()->dynamicMembers.set(name, member);
    return v;
}

inline amf3::Value dense(std::initializer_list<amf3::Value> items) {
    amf3::Array a;
    a.dense.assign(items.begin(), items.end());
    return amf3::Value::array(std::move(a));
}

inline amf3::Bytes bytesOf(const amf3::Value& v) {
    // Gives an empty result when there is no byte array, so a wrong type shows up as a failed
    // comparison.
    auto b = v.asByteArray();
    return b ? amf3::Bytes(b->begin(), b->end()) : amf3::Bytes{};
}

}  // namespace amf3test

/*
 * Renders decoded AMF3 values as compact JSON text. toJson starts emit at depth 0; emit switches
 * on the type, writes simple values directly and recurses into members and elements, with list
 * handling plain sequences. The helpers append to one output string, so commas and brackets must
 * be written in order. describeMessage decodes raw bytes first and puts the `cmd` member ahead of
 * the JSON. The result is for reading, since types are lost: a byte array becomes a hex string and
 * a date a bare number.
 */
#include "trace/Json.h"

#include <cmath>
#include <cstdio>

#include "amf3/Decoder.h"

namespace trace {

namespace {

void quote(std::string& out, std::string_view s) {
    out += '"';
    // Unsigned, so that bytes from 0x80 up do not compare as below 0x20. They are copied
    // unchanged, which makes the output valid UTF-8 only when the input is.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void number(std::string& out, double d) {
    // JSON has no form for NaN or the infinities.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[32];
    // Seventeen significant digits are enough to read back the same double, at the price of forms
    // such as 0.10000000000000001 for 0.1; 5 still prints as 5.
    std::snprintf(buf, sizeof buf, "%.17g", d);
    out += buf;
}

// Declared ahead because list and emit call each other.
void emit(std::string& out, const amf3::Value& v, int depth);

// Serves both sequences of values and numeric vectors: an amf3::Value goes back to emit one level
// deeper, while other items are cast to double and printed as numbers.
template <class Items>
void list(std::string& out, const Items& items, int depth) {
    out += '[';
    bool first = true;
    for (const auto& item : items) {
        if (!first) out += ',';
        first = false;
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, amf3::Value>)
            emit(out, item, depth + 1);
        else
            number(out, static_cast<double>(item));
    }
    out += ']';
}

void emit(std::string& out, const amf3::Value& v, int depth) {
    using amf3::Type;
    // AMF3 references can make a value contain itself, so the recursion needs an end. Depths 0 to
    // 64 are written, and anything deeper becomes the string "...", which keeps the JSON well
    // formed.
    if (depth > 64) {
        out += "\"...\"";
        return;
    }
    switch (v.type()) {
        case Type::Undefined:
        case Type::Null:
            out += "null";
            return;
        case Type::False:
        case Type::True:
            out += v.asBool() ? "true" : "false";
            return;
        case Type::Integer:
            out += std::to_string(v.asInteger());
            return;
        case Type::Double:
        case Type::Date:
            number(out, v.asDouble());
            return;
        case Type::String:
        case Type::XmlDocument:
        case Type::Xml:
            quote(out, *v.asString());
            return;
        case Type::ByteArray: {
            std::string hex;
            const auto bytes = v.asByteArray();
            for (uint8_t b : *bytes) {
                // Two hex digits and the terminator; the bytes 0A FF come out as "0aff".
                char buf[3];
                std::snprintf(buf, sizeof buf, "%02x", b);
                hex += buf;
            }
            quote(out, hex);
            return;
        }
        case Type::Object: {
            const amf3::Object& o = *v.asObject();
            out += '{';
            // Shared by the sealed and the dynamic loop below, so the comma between the two groups
            // comes out right even when one is empty.
            bool first = true;
            auto member = [&](std::string_view name, const amf3::Value& value) {
                if (!first) out += ',';
                first = false;
                quote(out, name);
                out += ':';
                emit(out, value, depth + 1);
            };
            const auto& names = o.traits().sealedNames;
            // Stops at the shorter of the two lists, so a value missing for a sealed name is left
            // out instead of read past the end.
            for (size_t i = 0; i < names.size() && i < o.sealedValues.size(); ++i) member(names[i], o.sealedValues[i]);
            for (const auto& [name, value] : o.dynamicMembers) member(name.view(), value);
            out += '}';
            return;
        }
        case Type::Array: {
            const amf3::Array& a = *v.asArray();
            // Without named entries the array is a plain JSON list. Otherwise it becomes an object
            // with the dense part under the key "[]", as in {"a":1,"[]":[2,3]}.
            if (a.associative.empty()) return list(out, a.dense, depth);
            out += '{';
            for (size_t i = 0; i < a.associative.size(); ++i) {
                if (i) out += ',';
                quote(out, a.associative[i].first.view());
                out += ':';
                emit(out, a.associative[i].second, depth + 1);
            }
            if (!a.dense.empty()) {
                // The leading comma needs no test, as at least one named entry has been written by
                // now.
                out += ",\"[]\":";
                list(out, a.dense, depth);
            }
            out += '}';
            return;
        }
        case Type::VectorInt:
            return list(out, v.asVectorInt()->items, depth);
        case Type::VectorUint:
            return list(out, v.asVectorUint()->items, depth);
        case Type::VectorDouble:
            return list(out, v.asVectorDouble()->items, depth);
        case Type::VectorObject:
            return list(out, v.asVectorObject()->items, depth);
        // Keys can be values of other types than string, which JSON member names cannot express,
        // so the entries become a list of [key,value] pairs.
        case Type::Dictionary: {
            out += '[';
            bool first = true;
            for (const auto& [key, value] : v.asDictionary()->entries) {
                if (!first) out += ',';
                first = false;
                out += '[';
                emit(out, key, depth + 1);
                out += ',';
                emit(out, value, depth + 1);
                out += ']';
            }
            out += ']';
            return;
        }
    }
    // Reached only by a type without a case above; writing null still leaves a value where the
    // caller expects one.
    out += "null";
}

}  // namespace

std::string toJson(const amf3::Value& value) {
    std::string out;
    emit(out, value, 0);
    return out;
}

std::string describeMessage(const std::vector<uint8_t>& body) {
    amf3::DecodeResult r = amf3::decode(body.data(), body.size());
    if (!r) return std::to_string(body.size()) + " bytes that are no message";
    // Stays "?" when the message is not an object, has no `cmd`, or holds one that is not a
    // number.
    std::string cmd = "?";
    if (const amf3::Object* o = r.value.asObject()) {
        // A dynamic `cmd` wins over a sealed one. Either number type is accepted, and a double
        // loses its fraction, so 12.0 shows as 12.
        const amf3::Value* c = o->dynamicMembers.find("cmd");
        if (!c) c = o->sealed("cmd");
        if (c && c->is(amf3::Type::Integer)) cmd = std::to_string(c->asInteger());
        else if (c && c->is(amf3::Type::Double)) cmd = std::to_string(static_cast<long long>(c->asDouble()));
    }
    return "cmd " + cmd + " " + toJson(r.value);
}

}  // namespace trace

/*
 * Turns a Value tree into AMF 3 bytes by recursive descent, appending to the caller's buffer.
 * Writer::value writes a marker and hands the payload to the helper for that type; the composite
 * helpers call value again for their children. A false at any depth stops the walk and passes
 * straight up, leaving the bytes written so far in the buffer. No table of earlier strings or
 * objects is kept, so a node reached twice is written out twice.
 */
#include "amf3/Encoder.h"

#include <bit>

namespace amf3 {
namespace {

// Largest length or count a U29 header can carry after its one flag bit.
constexpr size_t kMaxLength = (1u << 28) - 1;

class Writer {
public:
    explicit Writer(Bytes& out) : out_(out) {}

    bool value(const Value& v);

private:
    void byte(uint8_t b) { out_.push_back(b); }
    void u29(uint32_t v);
    bool header(size_t count);  // U29 (count << 1) | 1: the inline form
    void be32(uint32_t v);
    void be64(uint64_t v);
    bool text(std::string_view s);  // string without marker
    template <class List>
    bool children(const List& list);
    bool object(const Object& o);
    bool array(const Array& a);
    bool dictionary(const Dictionary& d);
    template <class T, class Put>
    bool vector(const Vector<T>& v, Put put);

    Bytes& out_;
};

// Big-endian groups of seven bits, with the high bit set on each byte that has a successor. 300
// (0x12C) takes two bytes: 300 >> 7 is 2, giving 0x82, then the low seven bits give 0x2C.
void Writer::u29(uint32_t v) {
    // Keeps the low 29 bits, which turns a negative integer into its 29-bit two's complement: -1
    // becomes 0x1FFFFFFF and goes out as FF FF FF FF.
    v &= 0x1FFFFFFF;
    if (v < 0x80) {
        byte(static_cast<uint8_t>(v));
    } else if (v < 0x4000) {
        byte(static_cast<uint8_t>(v >> 7 | 0x80));
        byte(static_cast<uint8_t>(v & 0x7F));
    } else if (v < 0x200000) {
        byte(static_cast<uint8_t>(v >> 14 | 0x80));
        byte(static_cast<uint8_t>((v >> 7 & 0x7F) | 0x80));
        byte(static_cast<uint8_t>(v & 0x7F));
    } else {
        // A fourth byte has no continuation flag and carries eight bits, so the shifts here are
        // 22, 15 and 8 instead of 21, 14 and 7.
        byte(static_cast<uint8_t>(v >> 22 | 0x80));
        byte(static_cast<uint8_t>((v >> 15 & 0x7F) | 0x80));
        byte(static_cast<uint8_t>((v >> 8 & 0x7F) | 0x80));
        byte(static_cast<uint8_t>(v & 0xFF));
    }
}

bool Writer::header(size_t count) {
    // A larger count would lose its top bits to the mask in u29 and be written as a different,
    // valid-looking length. A count of 5 goes out as 0x0B.
    if (count > kMaxLength) return false;
    u29(static_cast<uint32_t>(count << 1 | 1));
    return true;
}

void Writer::be32(uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) byte(static_cast<uint8_t>(v >> shift));
}

void Writer::be64(uint64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) byte(static_cast<uint8_t>(v >> shift));
}

bool Writer::text(std::string_view s) {
    if (!header(s.size())) return false;
    out_.insert(out_.end(), s.begin(), s.end());
    return true;
}

template <class List>
bool Writer::children(const List& list) {
    for (const Value& v : list)
        if (!value(v)) return false;
    return true;
}

bool Writer::object(const Object& o) {
    const Traits& t = o.traits();
    if (t.externalizable) {
        // Three flag bits: inline object, inline traits, externalizable. The external bytes follow
        // the class name without a length, and sealed or dynamic members are not written.
        u29(0x07);
        if (!text(t.className)) return false;
        out_.insert(out_.end(), o.externalData.begin(), o.externalData.end());
        return true;
    }
    size_t sealed = t.sealedNames.size();
    // Four flag bits lie below the sealed count, which leaves it 25 bits, hence the shift by 3.
    // The values carry no count of their own, so their number must equal that of the names.
    if (sealed > (kMaxLength >> 3) || o.sealedValues.size() != sealed) return false;
    // Two sealed names on a dynamic class give 0x20 | 0x03 | 0x08 = 0x2B.
    u29(static_cast<uint32_t>(sealed << 4 | 0x03 | (t.dynamic ? 0x08 : 0)));
    if (!text(t.className)) return false;
    for (const auto& name : t.sealedNames)
        if (!text(name)) return false;
    if (!children(o.sealedValues)) return false;
    if (!t.dynamic) return true;
    for (const auto& [name, member] : o.dynamicMembers)  // kept in byte order of name
        if (name.empty() || !text(name) || !value(member)) return false;
    // An empty inline string, which ends the member list.
    byte(0x01);
    return true;
}

// The dense count comes before the named members but the dense items come after them. The end
// marker is needed even without named members: an empty array is 01 01 after its type marker.
bool Writer::array(const Array& a) {
    if (!header(a.dense.size())) return false;
    for (const auto& [name, member] : a.associative)
        if (name.empty() || !text(name) || !value(member)) return false;
    byte(0x01);
    return children(a.dense);
}

bool Writer::dictionary(const Dictionary& d) {
    if (!header(d.entries.size())) return false;
    byte(d.weakKeys ? 1 : 0);
    for (const auto& [key, member] : d.entries)
        if (!value(key) || !value(member)) return false;
    return true;
}

template <class T, class Put>
bool Writer::vector(const Vector<T>& v, Put put) {
    if (!header(v.items.size())) return false;
    byte(v.fixed ? 1 : 0);
    // Items have a fixed width and no marker each, so put writes the bare number.
    for (T item : v.items) put(item);
    return true;
}

bool Writer::value(const Value& v) {
    Type type = v.type();
    // Must be tested before the marker is written, because the marker changes to Double too. Such
    // an integer therefore reads back as a Double.
    if (type == Type::Integer && (v.asInteger() < kIntegerMin || v.asInteger() > kIntegerMax)) {
        byte(static_cast<uint8_t>(Type::Double));
        be64(std::bit_cast<uint64_t>(static_cast<double>(v.asInteger())));
        return true;
    }
    // The numeric values of Type are the wire markers, so renumbering the enum would change the
    // format.
    byte(static_cast<uint8_t>(type));
    switch (type) {
        case Type::Integer:
            u29(static_cast<uint32_t>(v.asInteger()));
            return true;
        case Type::Double:
            be64(std::bit_cast<uint64_t>(v.asDouble()));
            return true;
        case Type::String:
        case Type::XmlDocument:
        case Type::Xml:
            return text(*v.asString());
        case Type::Date:
            u29(0x01);
            be64(std::bit_cast<uint64_t>(v.asDouble()));
            return true;
        case Type::ByteArray: {
            auto b = *v.asByteArray();
            if (!header(b.size())) return false;
            out_.insert(out_.end(), b.begin(), b.end());
            return true;
        }
        case Type::Object:
            return object(*v.asObject());
        case Type::Array:
            return array(*v.asArray());
        case Type::VectorInt:
            return vector(*v.asVectorInt(), [this](int32_t i) { be32(static_cast<uint32_t>(i)); });
        case Type::VectorUint:
            return vector(*v.asVectorUint(), [this](uint32_t i) { be32(i); });
        case Type::VectorDouble:
            return vector(*v.asVectorDouble(), [this](double d) { be64(std::bit_cast<uint64_t>(d)); });
        case Type::VectorObject: {
            const VectorObject& o = *v.asVectorObject();
            if (!header(o.items.size())) return false;
            byte(o.fixed ? 1 : 0);
            // Unlike the number vectors, this one names its item type, and each item carries its
            // own marker.
            return text(o.typeName) && children(o.items);
        }
        case Type::Dictionary:
            return dictionary(*v.asDictionary());
        case Type::Undefined:
        case Type::Null:
        case Type::False:
        case Type::True:
            return true;
    }
    return false;
}

}  // namespace

bool encode(const Value& value, Bytes& out) {
    try {
        return Writer(out).value(value);
    } catch (...) {  // out of memory: report it as a failed encode
        return false;
    }
}

Bytes encode(const Value& value) {
    Bytes out;
    // Drops the partial value. A successful encode holds at least the marker byte, so an empty
    // result can only mean failure.
    if (!encode(value, out)) out.clear();
    return out;
}

}  // namespace amf3

#include "amf3/Decoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace amf3 {
namespace {

// A decoded value with what the limits need to know about it.
struct Node {
    ValuePtr value;
    size_t height = 1;  // levels below and including the value, references expanded
    size_t size = 1;    // expanded size
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size, const DecodeLimits& limits)
        : data_(data), size_(size), limits_(limits), expandedLimit_(limits.expandedLimit(size)) {}

    bool value(size_t depth, Node& out);
    size_t position() const { return pos_; }
    const std::string& error() const { return error_; }

private:
    struct Entry {
        Node node;
        bool complete = false;
    };

    bool fail(const char* why);
    size_t remaining() const { return size_ - pos_; }
    bool need(size_t n) { return n <= remaining() || fail("truncated"); }
    bool charge(size_t units);
    bool u8(uint8_t& out);
    bool u29(uint32_t& out);
    bool be64(uint64_t& out);
    bool be32(uint32_t& out);
    bool raw(size_t n, std::string& out);
    bool text(std::string& out);  // string without marker, through the string table
    bool reference(uint32_t header, size_t depth, Node& out);
    size_t remember(const ValuePtr& v);
    void complete(size_t entry, const Node& node);
    static void addChild(const Node& child, Node& parent);

    bool string(Type type, size_t depth, Node& out);
    bool date(size_t depth, Node& out);
    bool byteArray(size_t depth, Node& out);
    bool traits(uint32_t header, Traits& out);
    bool object(size_t depth, Node& out);
    bool array(size_t depth, Node& out);
    template <class T, size_t Width>
    bool numberVector(size_t depth, Node& out);
    bool objectVector(size_t depth, Node& out);
    bool dictionary(size_t depth, Node& out);

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    DecodeLimits limits_;
    size_t expandedLimit_;
    size_t expanded_ = 0;
    std::vector<std::string> strings_;
    std::vector<Traits> traits_;
    std::vector<Entry> objects_;
    std::string error_;
};

bool Reader::fail(const char* why) {
    if (error_.empty()) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s at offset %zu", why, pos_);
        error_ = buf;
    }
    return false;
}

bool Reader::charge(size_t units) {
    if (units > expandedLimit_ - expanded_) return fail("value expands beyond the size limit");
    expanded_ += units;
    return true;
}

bool Reader::u8(uint8_t& out) {
    if (!need(1)) return false;
    out = data_[pos_++];
    return true;
}

bool Reader::u29(uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b;
        if (!u8(b)) return false;
        if (i == 3) {
            out = out << 8 | b;
            return true;
        }
        out = out << 7 | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return true;
}

bool Reader::be64(uint64_t& out) {
    if (!need(8)) return false;
    out = 0;
    for (int i = 0; i < 8; ++i) out = out << 8 | data_[pos_++];
    return true;
}

bool Reader::be32(uint32_t& out) {
    if (!need(4)) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) out = out << 8 | data_[pos_++];
    return true;
}

bool Reader::raw(size_t n, std::string& out) {
    if (!need(n)) return false;
    out.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
}

bool Reader::text(std::string& out) {
    uint32_t header;
    if (!u29(header)) return false;
    if (!(header & 1)) {
        uint32_t index = header >> 1;
        if (index >= strings_.size()) return fail("string reference to a missing entry");
        if (!charge(strings_[index].size())) return false;
        out = strings_[index];
        return true;
    }
    if (!raw(header >> 1, out)) return false;
    if (!out.empty()) strings_.push_back(out);  // the empty string is never a table entry
    return charge(out.size());
}

bool Reader::reference(uint32_t header, size_t depth, Node& out) {
    uint32_t index = header >> 1;
    if (index >= objects_.size()) return fail("object reference to a missing entry");
    const Entry& e = objects_[index];
    if (!e.complete) return fail("object reference to an object still being read");
    if (depth - 1 + e.node.height > limits_.maxDepth) return fail("nesting too deep");
    if (!charge(e.node.size)) return false;
    out = e.node;
    return true;
}

size_t Reader::remember(const ValuePtr& v) {
    objects_.push_back({Node{v, 1, 1}, false});
    return objects_.size() - 1;
}

void Reader::complete(size_t entry, const Node& node) {
    objects_[entry].node = node;
    objects_[entry].complete = true;
}

void Reader::addChild(const Node& child, Node& parent) {
    parent.height = std::max(parent.height, child.height + 1);
    parent.size += child.size;
}

bool Reader::string(Type type, size_t depth, Node& out) {
    if (type == Type::String) {
        std::string s;
        if (!text(s)) return false;
        out.size = 1 + s.size();
        out.value = Value::string(std::move(s));
        return charge(1);
    }
    // XML texts live in the object table, not the string table.
    uint32_t header;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out);
    std::string s;
    if (!raw(header >> 1, s) || !charge(1 + s.size())) return false;
    out.size = 1 + s.size();
    out.value = type == Type::Xml ? Value::xml(std::move(s)) : Value::xmlDocument(std::move(s));
    complete(remember(out.value), out);
    return true;
}

bool Reader::date(size_t depth, Node& out) {
    uint32_t header;
    uint64_t bits;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out);
    if (!be64(bits) || !charge(9)) return false;
    out = {Value::date(std::bit_cast<double>(bits)), 1, 9};
    complete(remember(out.value), out);
    return true;
}

bool Reader::byteArray(size_t depth, Node& out) {
    uint32_t header;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out);
    size_t n = header >> 1;
    if (!need(n) || !charge(1 + n)) return false;
    out = {Value::byteArray(Bytes(data_ + pos_, data_ + pos_ + n)), 1, 1 + n};
    pos_ += n;
    complete(remember(out.value), out);
    return true;
}

bool Reader::traits(uint32_t header, Traits& out) {
    if (!(header & 2)) {
        uint32_t index = header >> 2;
        if (index >= traits_.size()) return fail("traits reference to a missing entry");
        out = traits_[index];
        size_t units = out.className.size();
        for (const auto& name : out.sealedNames) units += name.size() + 1;
        return charge(units);
    }
    out.externalizable = header & 4;
    out.dynamic = header & 8;
    size_t sealed = header >> 4;
    if (!text(out.className)) return false;
    if (out.externalizable) return fail("externalizable object of an unknown class");
    if (!need(sealed)) return false;  // every name takes at least one byte
    out.sealedNames.resize(sealed);
    for (auto& name : out.sealedNames)
        if (!text(name)) return false;
    traits_.push_back(out);
    return true;
}

bool Reader::object(size_t depth, Node& out) {
    uint32_t header;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out);
    Object o;
    if (!traits(header, o.traits)) return false;
    ValuePtr v = Value::object({});
    size_t entry = remember(v);
    Object& target = *v->asObject();
    target.traits = std::move(o.traits);
    out = {v, 1, 1 + target.traits.className.size()};
    for (const auto& name : target.traits.sealedNames) out.size += name.size();
    if (!need(target.traits.sealedNames.size())) return false;  // a value takes at least one byte
    target.sealedValues.reserve(target.traits.sealedNames.size());
    for (size_t i = 0; i < target.traits.sealedNames.size(); ++i) {
        Node child;
        if (!value(depth + 1, child)) return false;
        addChild(child, out);
        target.sealedValues.push_back(std::move(child.value));
    }
    if (target.traits.dynamic) {
        for (;;) {
            std::string name;
            if (!text(name)) return false;
            if (name.empty()) break;
            Node child;
            if (!value(depth + 1, child)) return false;
            addChild(child, out);
            out.size += name.size();
            target.dynamicMembers[std::move(name)] = std::move(child.value);
        }
    }
    complete(entry, out);
    return charge(1);
}

bool Reader::array(size_t depth, Node& out) {
    uint32_t header;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out);
    size_t dense = header >> 1;
    ValuePtr v = Value::array({});
    size_t entry = remember(v);
    Array& target = *v->asArray();
    out = {v, 1, 1};
    for (;;) {
        std::string name;
        if (!text(name)) return false;
        if (name.empty()) break;
        Node child;
        if (!value(depth + 1, child)) return false;
        addChild(child, out);
        out.size += name.size();
        target.associative.emplace_back(std::move(name), std::move(child.value));
    }
    if (!need(dense)) return false;
    target.dense.reserve(dense);
    for (size_t i = 0; i < dense; ++i) {
        Node child;
        if (!value(depth + 1, child)) return false;
        addChild(child, out);
        target.dense.push_back(std::move(child.value));
    }
    complete(entry, out);
    return charge(1);
}

template <class T, size_t Width>
bool Reader::numberVector(size_t depth, Node& out) {
    uint32_t header;
    uint8_t fixed;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out);
    size_t count = header >> 1;
    if (!u8(fixed) || !need(count * Width) || !charge(1 + count * Width)) return false;
    Vector<T> vec;
    vec.fixed = fixed != 0;
    vec.items.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if constexpr (Width == 8) {
            uint64_t bits;
            be64(bits);
            vec.items.push_back(std::bit_cast<double>(bits));
        } else {
            uint32_t bits;
            be32(bits);
            vec.items.push_back(static_cast<T>(bits));
        }
    }
    if constexpr (std::is_same_v<T, int32_t>)
        out.value = Value::vectorInt(std::move(vec));
    else if constexpr (std::is_same_v<T, uint32_t>)
        out.value = Value::vectorUint(std::move(vec));
    else
        out.value = Value::vectorDouble(std::move(vec));
    out.height = 1;
    out.size = 1 + count * Width;
    complete(remember(out.value), out);
    return true;
}

bool Reader::objectVector(size_t depth, Node& out) {
    uint32_t header;
    uint8_t fixed;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out);
    size_t count = header >> 1;
    ValuePtr v = Value::vectorObject({});
    size_t entry = remember(v);
    VectorObject& target = *v->asVectorObject();
    out = {v, 1, 1};
    if (!u8(fixed) || !text(target.typeName) || !need(count)) return false;
    out.size += target.typeName.size();
    target.fixed = fixed != 0;
    target.items.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Node child;
        if (!value(depth + 1, child)) return false;
        addChild(child, out);
        target.items.push_back(std::move(child.value));
    }
    complete(entry, out);
    return charge(1);
}

bool Reader::dictionary(size_t depth, Node& out) {
    uint32_t header;
    uint8_t weak;
    if (!u29(header)) return false;
    if (!(header & 1)) return reference(header, depth, out);
    size_t count = header >> 1;
    ValuePtr v = Value::dictionary({});
    size_t entry = remember(v);
    Dictionary& target = *v->asDictionary();
    out = {v, 1, 1};
    if (!u8(weak) || !need(count * 2)) return false;  // a key and a value take a byte each at least
    target.weakKeys = weak != 0;
    target.entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Node key, member;
        if (!value(depth + 1, key) || !value(depth + 1, member)) return false;
        addChild(key, out);
        addChild(member, out);
        target.entries.emplace_back(std::move(key.value), std::move(member.value));
    }
    complete(entry, out);
    return charge(1);
}

bool Reader::value(size_t depth, Node& out) {
    if (depth > limits_.maxDepth) return fail("nesting too deep");
    uint8_t marker;
    if (!u8(marker)) return false;
    if (marker > kLastMarker) {
        --pos_;
        return fail("unknown marker");
    }
    Type type = static_cast<Type>(marker);
    out = Node{};
    switch (type) {
        case Type::Undefined:
            out.value = Value::undefined();
            return charge(1);
        case Type::Null:
            out.value = Value::null();
            return charge(1);
        case Type::False:
        case Type::True:
            out.value = Value::boolean(type == Type::True);
            return charge(1);
        case Type::Integer: {
            uint32_t u;
            if (!u29(u)) return false;
            // Sign-extend from 29 bits.
            int32_t i = (u & 0x10000000) ? static_cast<int32_t>(u) - 0x20000000 : static_cast<int32_t>(u);
            out.value = Value::integer(i);
            return charge(1);
        }
        case Type::Double: {
            uint64_t bits;
            if (!be64(bits)) return false;
            out.value = Value::number(std::bit_cast<double>(bits));
            return charge(1);
        }
        case Type::String:
        case Type::XmlDocument:
        case Type::Xml:
            return string(type, depth, out);
        case Type::Date:
            return date(depth, out);
        case Type::Array:
            return array(depth, out);
        case Type::Object:
            return object(depth, out);
        case Type::ByteArray:
            return byteArray(depth, out);
        case Type::VectorInt:
            return numberVector<int32_t, 4>(depth, out);
        case Type::VectorUint:
            return numberVector<uint32_t, 4>(depth, out);
        case Type::VectorDouble:
            return numberVector<double, 8>(depth, out);
        case Type::VectorObject:
            return objectVector(depth, out);
        case Type::Dictionary:
            return dictionary(depth, out);
    }
    return fail("unknown marker");
}

}  // namespace

size_t DecodeLimits::expandedLimit(size_t inputSize) const {
    size_t scaled =
        expansionFactor && inputSize > SIZE_MAX / expansionFactor ? SIZE_MAX : inputSize * expansionFactor;
    return std::min(maxExpandedSize, std::max(expansionFloor, scaled));
}

DecodeResult decode(const uint8_t* data, size_t size, const DecodeLimits& limits) {
    DecodeResult result;
    if (!data) size = 0;
    try {
        Reader reader(data, size, limits);
        Node root;
        if (reader.value(1, root)) {
            result.value = root.value;
            result.consumed = reader.position();
        } else {
            result.error = reader.error();
        }
    } catch (...) {  // out of memory within the limits: a failed decode, never a crash
        result = DecodeResult{};
        result.error = "out of memory";
    }
    return result;
}

}  // namespace amf3

#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace amf3 {

// The eighteen AMF 3 markers; the enumerator value is the marker byte.
enum class Type : uint8_t {
    Undefined = 0x00,
    Null = 0x01,
    False = 0x02,
    True = 0x03,
    Integer = 0x04,
    Double = 0x05,
    String = 0x06,
    XmlDocument = 0x07,
    Date = 0x08,
    Array = 0x09,
    Object = 0x0A,
    Xml = 0x0B,
    ByteArray = 0x0C,
    VectorInt = 0x0D,
    VectorUint = 0x0E,
    VectorDouble = 0x0F,
    VectorObject = 0x10,
    Dictionary = 0x11,
};

constexpr uint8_t kLastMarker = 0x11;

// 29-bit range of an AMF 3 integer; anything outside travels as a double.
constexpr int32_t kIntegerMin = -268435456;
constexpr int32_t kIntegerMax = 268435455;

using Bytes = std::vector<uint8_t>;

// A member name: up to 14 bytes kept in place (nearly every name a message carries), longer ones
// on the heap. Sixteen bytes, so a member (name and value) is 32.
class Name {
public:
    static constexpr size_t kInlineMax = 14;  // longer names live on the heap

    Name() noexcept { setInlineSize(0); }
    Name(std::string_view s) { assign(s.data(), s.size()); }  // NOLINT: names convert from texts
    Name(const char* s) : Name(std::string_view(s)) {}        // NOLINT
    Name(const Name& o) {
        if (o.onHeap())
            assign(o.heap_.data, o.heap_.size);
        else
            std::memcpy(inline_, o.inline_, sizeof inline_);
    }
    Name(Name&& o) noexcept {
        std::memcpy(inline_, o.inline_, sizeof inline_);
        o.setInlineSize(0);
    }
    Name& operator=(const Name& o) {
        if (this != &o) *this = Name(o);
        return *this;
    }
    Name& operator=(Name&& o) noexcept {
        if (this != &o) {
            release();
            std::memcpy(inline_, o.inline_, sizeof inline_);
            o.setInlineSize(0);
        }
        return *this;
    }
    ~Name() { release(); }

    const char* data() const { return onHeap() ? heap_.data : inline_; }
    const char* c_str() const { return data(); }
    size_t size() const { return onHeap() ? heap_.size : static_cast<uint8_t>(inline_[kTag]); }
    bool empty() const { return size() == 0; }
    std::string_view view() const { return {data(), size()}; }
    operator std::string_view() const { return view(); }  // NOLINT

    friend bool operator==(const Name& a, const Name& b) { return a.view() == b.view(); }
    friend bool operator==(const Name& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const Name& a, const char* b) { return a.view() == std::string_view(b); }
    friend auto operator<=>(const Name& a, const Name& b) { return a.view() <=> b.view(); }
    friend auto operator<=>(const Name& a, std::string_view b) { return a.view() <=> b; }

private:
    static constexpr size_t kInline = kInlineMax;  // plus the terminating NUL and the size byte
    static constexpr size_t kTag = 15;
    static constexpr uint8_t kHeap = 0xFF;

    bool onHeap() const { return static_cast<uint8_t>(inline_[kTag]) == kHeap; }
    void setInlineSize(size_t n) {
        inline_[n] = '\0';
        inline_[kTag] = static_cast<char>(n);
    }
    void assign(const char* s, size_t n) {
        if (n > kInline) return assignHeap(s, n);
        // Two fixed-size copies that may overlap: no call for the short names that are the rule.
        if (n >= 8) {
            std::memcpy(inline_, s, 8);
            std::memcpy(inline_ + n - 8, s + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(inline_, s, 4);
            std::memcpy(inline_ + n - 4, s + n - 4, 4);
        } else {
            for (size_t i = 0; i < n; ++i) inline_[i] = s[i];
        }
        setInlineSize(n);
    }
    void assignHeap(const char* s, size_t n);
    void release() noexcept {
        if (onHeap()) ::operator delete(heap_.data);
    }

    struct Heap {
        char* data;
        uint32_t size;
    };
    union {
        char inline_[16];
        Heap heap_;
    };
};
std::ostream& operator<<(std::ostream& os, const Name& n);

class Value;
class Object;
struct Array;
template <class T>
struct Vector;
struct VectorObject;
struct Dictionary;

namespace detail {
class Arena;
// Header of every shared payload: texts, byte arrays, composites, traits. The counts are plain
// integers: a value tree belongs to one thread at a time.
struct Node {
    uint32_t refs = 1;
    Type type = Type::Undefined;  // for traits nodes: Type::Object
    bool traits = false;
    Arena* arena = nullptr;  // null: allocated on its own
};
constexpr uint32_t kImmortal = UINT32_MAX;  // static nodes, never counted
// Tells n's arena that a reference to it may be held outside its tree, or that its tree was
// handed out for changing: the tree is then freed node by node.
void noteShared(Node* n) noexcept;
inline void retain(Node* n) noexcept {
    if (n && n->refs != kImmortal) {
        ++n->refs;
        if (n->arena) noteShared(n);
    }
}
// A reference from within the same tree.
inline void retainWithin(Node* n) noexcept {
    if (n && n->refs != kImmortal) ++n->refs;
}
void release(Node* n) noexcept;
}  // namespace detail

struct Traits {
    std::string className;  // "" for an anonymous object
    std::vector<std::string> sealedNames;
    bool dynamic = false;
    bool externalizable = false;

    friend bool operator==(const Traits&, const Traits&) = default;
};

// A value: undefined, null, the booleans, integers, doubles and dates are held inline; texts,
// byte arrays and composites are payloads shared by every copy of the value (texts and byte
// arrays never change; a composite changed through one copy shows in all of them, as AMF 3
// object references do). clone() makes a copy that shares no composite.
static_assert(std::endian::native == std::endian::little, "integers are the low half of a value's word");

class Value {
public:
    Value() noexcept : type_(Type::Undefined), n_(nullptr) {}
    Value(const Value& o) noexcept : type_(o.type_), bits_(o.bits_) {
        if (o.shared()) detail::retain(n_);
    }
    Value(Value&& o) noexcept : type_(o.type_), bits_(o.bits_) {
        o.type_ = Type::Undefined;
        o.n_ = nullptr;
    }
    Value& operator=(const Value& o) noexcept {
        Value copy(o);
        swap(copy);
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        Value moved(std::move(o));
        swap(moved);
        return *this;
    }
    ~Value() {
        if (shared()) detail::release(n_);
    }
    void swap(Value& o) noexcept {
        std::swap(type_, o.type_);
        std::swap(bits_, o.bits_);
    }

    static Value undefined() { return Value(); }
    static Value null() { return Value(Type::Null); }
    static Value boolean(bool b) { return Value(b ? Type::True : Type::False); }
    static Value integer(int32_t i) {
        Value v(Type::Integer);
        // One store of the whole word: a copy that reads it right after a narrower store would
        // wait for the store to drain (i_ is its low half).
        v.bits_ = std::bit_cast<uint32_t>(i);
        return v;
    }
    static Value number(double d) {
        Value v(Type::Double);
        v.d_ = d;
        return v;
    }
    static Value date(double millisSinceEpoch) {
        Value v(Type::Date);
        v.d_ = millisSinceEpoch;
        return v;
    }
    static Value string(std::string_view s);
    static Value xmlDocument(std::string_view s);
    static Value xml(std::string_view s);
    static Value byteArray(std::span<const uint8_t> bytes);
    static Value object(Object o);
    // Anonymous, dynamic, no sealed members: the shape of every message the system builds.
    static Value dynamicObject();
    static Value array(Array a);
    static Value vectorInt(Vector<int32_t> v);
    static Value vectorUint(Vector<uint32_t> v);
    static Value vectorDouble(Vector<double> v);
    static Value vectorObject(VectorObject v);
    static Value dictionary(Dictionary d);

    Type type() const { return type_; }
    bool is(Type t) const { return type_ == t; }

    bool asBool() const { return type_ == Type::True; }
    int32_t asInteger() const { return type_ == Type::Integer ? i_ : 0; }
    double asDouble() const { return type_ == Type::Double || type_ == Type::Date ? d_ : 0.0; }
    std::optional<std::string_view> asString() const;  // String, XmlDocument, Xml
    std::optional<std::span<const uint8_t>> asByteArray() const;
    Object* asObject();
    const Object* asObject() const;
    Array* asArray();
    const Array* asArray() const;
    const Vector<int32_t>* asVectorInt() const;
    const Vector<uint32_t>* asVectorUint() const;
    const Vector<double>* asVectorDouble() const;
    VectorObject* asVectorObject();
    const VectorObject* asVectorObject() const;
    Dictionary* asDictionary();
    const Dictionary* asDictionary() const;

    // Whether both share one payload (always false for inline kinds).
    bool sameAs(const Value& o) const { return shared() && o.shared() && n_ == o.n_; }

    // Structural equality; doubles compare by bits so NaN payloads round-trip.
    friend bool operator==(const Value& a, const Value& b);

    // Takes over one reference to a payload node (used by the codec).
    static Value adopt(detail::Node* n) noexcept {
        Value v;
        v.type_ = n->type;
        v.n_ = n;
        return v;
    }
    detail::Node* node() const { return shared() ? n_ : nullptr; }

private:
    explicit Value(Type t) noexcept : type_(t), n_(nullptr) {}
    bool shared() const { return type_ >= Type::String && type_ != Type::Date; }

    Type type_;
    union {
        int32_t i_;
        double d_;
        detail::Node* n_;
        uint64_t bits_;
    };
};

bool operator==(const Value& a, const Value& b);

// Dynamic members in ascending byte order of name (the order the encoder writes), one per name.
class Members {
public:
    using Entry = std::pair<Name, Value>;

    Members() = default;
    explicit Members(std::pmr::memory_resource* r) : entries_(r) {}

    const Value* find(std::string_view name) const;
    Value* find(std::string_view name);
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    // Creates (undefined) or finds the member.
    Value& operator[](std::string_view name);
    void set(std::string_view name, Value v) { (*this)[name] = std::move(v); }
    bool erase(std::string_view name);

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

    // Takes members in the order they were read; a later one of a repeated name wins (the values
    // it replaces go to dropped when given).
    void assign(std::pmr::vector<Entry>&& entries, std::pmr::vector<Value>* dropped = nullptr);

    friend bool operator==(const Members& a, const Members& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::pmr::vector<Entry>::iterator lower(std::string_view name);
    std::pmr::vector<Entry> entries_;
};

class Object {
public:
    Object() = default;
    explicit Object(Traits t);
    // Empty, with its member storage from r.
    explicit Object(std::pmr::memory_resource* r) : sealedValues(r), dynamicMembers(r) {}
    Object(const Object& o);
    Object(Object&& o) noexcept
        : sealedValues(std::move(o.sealedValues)),
          dynamicMembers(std::move(o.dynamicMembers)),
          externalData(std::move(o.externalData)),
          traits_(std::exchange(o.traits_, nullptr)) {}
    Object& operator=(Object o) noexcept;
    ~Object();

    const Traits& traits() const;
    // The traits for changing; objects that shared them keep theirs.
    Traits& mutableTraits();

    std::pmr::vector<Value> sealedValues;  // parallel to traits().sealedNames
    Members dynamicMembers;
    Bytes externalData;  // what the externalizer writes, for an externalizable object

    // The sealed value of name, or null.
    const Value* sealed(std::string_view name) const;
    // Creates or replaces; a new name is appended to the sealed names.
    void setSealed(std::string_view name, Value value);

    // Shares the traits node of another object of the same tree (the decoder's traits table).
    void shareTraits(detail::Node* traits);
    detail::Node* traitsNode() const { return traits_; }

    friend bool operator==(const Object& a, const Object& b);

private:
    detail::Node* traits_ = nullptr;  // null: anonymous, sealed, no names
};

struct Array {
    Array() = default;
    explicit Array(std::pmr::memory_resource* r) : associative(r), dense(r) {}
    std::pmr::vector<std::pair<Name, Value>> associative;  // in the order read or added
    std::pmr::vector<Value> dense;

    friend bool operator==(const Array&, const Array&) = default;
};

template <class T>
struct Vector {
    bool fixed = false;
    std::vector<T> items;
};

struct VectorObject {
    bool fixed = false;
    std::string typeName;  // "" for Vector.<*>
    std::vector<Value> items;

    friend bool operator==(const VectorObject&, const VectorObject&) = default;
};

struct Dictionary {
    bool weakKeys = false;
    std::vector<std::pair<Value, Value>> entries;

    friend bool operator==(const Dictionary&, const Dictionary&) = default;
};

// A deep copy: it shares no composite or byte array with the original (one shared inside the
// original is copied at each use); texts, which never change, are shared.
Value clone(const Value& v);

// How many levels v spans (1 for a value that holds no other), counted as the decoder counts them and
// on an explicit stack. Counting stops past `limit`, which is then returned plus one: a cycle, or a
// tree too deep for the recursive walks, costs no more than what lies within the limit.
size_t depthOf(const Value& v, size_t limit);

}  // namespace amf3

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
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

class Value;
using ValuePtr = std::shared_ptr<Value>;
using Bytes = std::vector<uint8_t>;

struct Traits {
    std::string className;  // "" for an anonymous object
    std::vector<std::string> sealedNames;
    bool dynamic = false;
    bool externalizable = false;
};

struct Object {
    Traits traits;
    std::vector<ValuePtr> sealedValues;              // parallel to traits.sealedNames
    std::map<std::string, ValuePtr> dynamicMembers;  // std::string orders by unsigned bytes
    Bytes externalData;  // what the externalizer writes, for an externalizable object

    // The sealed value of name, or null.
    ValuePtr sealed(const std::string& name) const;
    // Creates or replaces; a new name is appended to the sealed names.
    void setSealed(const std::string& name, ValuePtr value);
};

struct Array {
    std::vector<std::pair<std::string, ValuePtr>> associative;  // in the order read or added
    std::vector<ValuePtr> dense;
};

template <class T>
struct Vector {
    bool fixed = false;
    std::vector<T> items;
};

struct VectorObject {
    bool fixed = false;
    std::string typeName;  // "" for Vector.<*>
    std::vector<ValuePtr> items;
};

struct Dictionary {
    bool weakKeys = false;
    std::vector<std::pair<ValuePtr, ValuePtr>> entries;
};

// One AMF 3 value. Composite values hold their children through shared references, so a
// decoded graph may share a child between several parents, as AMF 3 object references do.
class Value {
public:
    static ValuePtr undefined();
    static ValuePtr null();
    static ValuePtr boolean(bool b);
    static ValuePtr integer(int32_t i);
    static ValuePtr number(double d);
    static ValuePtr string(std::string s);
    static ValuePtr xmlDocument(std::string s);
    static ValuePtr xml(std::string s);
    static ValuePtr date(double millisSinceEpoch);
    static ValuePtr byteArray(Bytes bytes);
    static ValuePtr object(Object o);
    // Anonymous, dynamic, no sealed members: the shape of every message the system builds.
    static ValuePtr dynamicObject();
    static ValuePtr array(Array a);
    static ValuePtr vectorInt(Vector<int32_t> v);
    static ValuePtr vectorUint(Vector<uint32_t> v);
    static ValuePtr vectorDouble(Vector<double> v);
    static ValuePtr vectorObject(VectorObject v);
    static ValuePtr dictionary(Dictionary d);

    Type type() const { return type_; }
    bool is(Type t) const { return type_ == t; }

    bool asBool() const { return type_ == Type::True; }
    int32_t asInteger() const;            // 0 unless Integer
    double asDouble() const;              // 0 unless Double or Date
    const std::string* asString() const;  // String, XmlDocument, Xml; else null
    const Bytes* asByteArray() const;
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

    // Structural equality; doubles compare by bits so NaN payloads round-trip.
    friend bool operator==(const Value& a, const Value& b);

    // Only the factories above can name the key, so every value lives behind a ValuePtr.
    class Key {
        friend class Value;
        Key() = default;
    };
    template <class T>
    Value(Key, Type t, T&& data) : type_(t), data_(std::forward<T>(data)) {}

private:
    template <class T>
    static ValuePtr make(Type t, T&& data);

    template <class T>
    T* get() {
        auto* p = std::get_if<std::unique_ptr<T>>(&data_);
        return p ? p->get() : nullptr;
    }
    template <class T>
    const T* get() const {
        auto* p = std::get_if<std::unique_ptr<T>>(&data_);
        return p ? p->get() : nullptr;
    }

    Type type_;
    std::variant<std::monostate, int32_t, double, std::string, Bytes, std::unique_ptr<Object>,
                 std::unique_ptr<Array>, std::unique_ptr<Vector<int32_t>>, std::unique_ptr<Vector<uint32_t>>,
                 std::unique_ptr<Vector<double>>, std::unique_ptr<VectorObject>, std::unique_ptr<Dictionary>>
        data_;
};

bool operator==(const Value& a, const Value& b);
bool equal(const ValuePtr& a, const ValuePtr& b);

// A deep copy: the copy shares nothing with the original (shared children are copied per use).
ValuePtr clone(const Value& v);

}  // namespace amf3

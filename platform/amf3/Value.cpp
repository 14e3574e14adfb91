#include "amf3/Value.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace amf3 {

ValuePtr Object::sealed(const std::string& name) const {
    auto it = std::find(traits.sealedNames.begin(), traits.sealedNames.end(), name);
    if (it == traits.sealedNames.end()) return nullptr;
    size_t i = static_cast<size_t>(it - traits.sealedNames.begin());
    return i < sealedValues.size() ? sealedValues[i] : nullptr;
}

void Object::setSealed(const std::string& name, ValuePtr value) {
    auto it = std::find(traits.sealedNames.begin(), traits.sealedNames.end(), name);
    size_t i = static_cast<size_t>(it - traits.sealedNames.begin());
    if (it == traits.sealedNames.end()) traits.sealedNames.push_back(name);
    if (sealedValues.size() <= i) sealedValues.resize(i + 1, Value::undefined());
    sealedValues[i] = std::move(value);
}

template <class T>
ValuePtr Value::make(Type t, T&& data) {
    return std::make_shared<Value>(Key{}, t, std::forward<T>(data));
}

ValuePtr Value::undefined() {
    return make(Type::Undefined, std::monostate{});
}
ValuePtr Value::null() {
    return make(Type::Null, std::monostate{});
}
ValuePtr Value::boolean(bool b) {
    return make(b ? Type::True : Type::False, std::monostate{});
}
ValuePtr Value::integer(int32_t i) {
    return make(Type::Integer, i);
}
ValuePtr Value::number(double d) {
    return make(Type::Double, d);
}
ValuePtr Value::string(std::string s) {
    return make(Type::String, std::move(s));
}
ValuePtr Value::xmlDocument(std::string s) {
    return make(Type::XmlDocument, std::move(s));
}
ValuePtr Value::xml(std::string s) {
    return make(Type::Xml, std::move(s));
}
ValuePtr Value::date(double ms) {
    return make(Type::Date, ms);
}
ValuePtr Value::byteArray(Bytes bytes) {
    return make(Type::ByteArray, std::move(bytes));
}
ValuePtr Value::object(Object o) {
    return make(Type::Object, std::make_unique<Object>(std::move(o)));
}
ValuePtr Value::dynamicObject() {
    Object o;
    o.traits.dynamic = true;
    return object(std::move(o));
}
ValuePtr Value::array(Array a) {
    return make(Type::Array, std::make_unique<Array>(std::move(a)));
}
ValuePtr Value::vectorInt(Vector<int32_t> v) {
    return make(Type::VectorInt, std::make_unique<Vector<int32_t>>(std::move(v)));
}
ValuePtr Value::vectorUint(Vector<uint32_t> v) {
    return make(Type::VectorUint, std::make_unique<Vector<uint32_t>>(std::move(v)));
}
ValuePtr Value::vectorDouble(Vector<double> v) {
    return make(Type::VectorDouble, std::make_unique<Vector<double>>(std::move(v)));
}
ValuePtr Value::vectorObject(VectorObject v) {
    return make(Type::VectorObject, std::make_unique<VectorObject>(std::move(v)));
}
ValuePtr Value::dictionary(Dictionary d) {
    return make(Type::Dictionary, std::make_unique<Dictionary>(std::move(d)));
}

int32_t Value::asInteger() const {
    return type_ == Type::Integer ? std::get<int32_t>(data_) : 0;
}
double Value::asDouble() const {
    return (type_ == Type::Double || type_ == Type::Date) ? std::get<double>(data_) : 0.0;
}
const std::string* Value::asString() const {
    return std::get_if<std::string>(&data_);
}
const Bytes* Value::asByteArray() const {
    return std::get_if<Bytes>(&data_);
}
Object* Value::asObject() {
    return get<Object>();
}
const Object* Value::asObject() const {
    return get<Object>();
}
Array* Value::asArray() {
    return get<Array>();
}
const Array* Value::asArray() const {
    return get<Array>();
}
const Vector<int32_t>* Value::asVectorInt() const {
    return get<Vector<int32_t>>();
}
const Vector<uint32_t>* Value::asVectorUint() const {
    return get<Vector<uint32_t>>();
}
const Vector<double>* Value::asVectorDouble() const {
    return get<Vector<double>>();
}
VectorObject* Value::asVectorObject() {
    return get<VectorObject>();
}
Dictionary* Value::asDictionary() {
    return get<Dictionary>();
}
const VectorObject* Value::asVectorObject() const {
    return get<VectorObject>();
}
const Dictionary* Value::asDictionary() const {
    return get<Dictionary>();
}

namespace {

bool sameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool equalList(const std::vector<ValuePtr>& a, const std::vector<ValuePtr>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), equal);
}

bool operator==(const Traits& a, const Traits& b) {
    return a.className == b.className && a.sealedNames == b.sealedNames && a.dynamic == b.dynamic &&
           a.externalizable == b.externalizable;
}

bool equalObject(const Object& a, const Object& b) {
    return a.traits == b.traits && equalList(a.sealedValues, b.sealedValues) &&
           a.externalData == b.externalData &&
           std::equal(a.dynamicMembers.begin(), a.dynamicMembers.end(), b.dynamicMembers.begin(),
                      b.dynamicMembers.end(), [](const auto& x, const auto& y) {
                          return x.first == y.first && equal(x.second, y.second);
                      });
}

bool equalArray(const Array& a, const Array& b) {
    return equalList(a.dense, b.dense) &&
           std::equal(
               a.associative.begin(), a.associative.end(), b.associative.begin(), b.associative.end(),
               [](const auto& x, const auto& y) { return x.first == y.first && equal(x.second, y.second); });
}

bool equalDictionary(const Dictionary& a, const Dictionary& b) {
    return a.weakKeys == b.weakKeys && std::equal(a.entries.begin(), a.entries.end(), b.entries.begin(),
                                                  b.entries.end(), [](const auto& x, const auto& y) {
                                                      return equal(x.first, y.first) &&
                                                             equal(x.second, y.second);
                                                  });
}

}  // namespace

bool equal(const ValuePtr& a, const ValuePtr& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

bool operator==(const Value& a, const Value& b) {
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
        case Type::Integer:
            return a.asInteger() == b.asInteger();
        case Type::Double:
        case Type::Date:
            return sameBits(a.asDouble(), b.asDouble());
        case Type::String:
        case Type::XmlDocument:
        case Type::Xml:
            return *a.asString() == *b.asString();
        case Type::ByteArray:
            return *a.asByteArray() == *b.asByteArray();
        case Type::Object:
            return equalObject(*a.asObject(), *b.asObject());
        case Type::Array:
            return equalArray(*a.asArray(), *b.asArray());
        case Type::VectorInt:
            return a.asVectorInt()->fixed == b.asVectorInt()->fixed &&
                   a.asVectorInt()->items == b.asVectorInt()->items;
        case Type::VectorUint:
            return a.asVectorUint()->fixed == b.asVectorUint()->fixed &&
                   a.asVectorUint()->items == b.asVectorUint()->items;
        case Type::VectorDouble: {
            const auto &x = *a.asVectorDouble(), &y = *b.asVectorDouble();
            return x.fixed == y.fixed &&
                   std::equal(x.items.begin(), x.items.end(), y.items.begin(), y.items.end(), sameBits);
        }
        case Type::VectorObject: {
            const auto &x = *a.asVectorObject(), &y = *b.asVectorObject();
            return x.fixed == y.fixed && x.typeName == y.typeName && equalList(x.items, y.items);
        }
        case Type::Dictionary:
            return equalDictionary(*a.asDictionary(), *b.asDictionary());
        default:
            return true;  // undefined, null, false, true carry nothing else
    }
}

namespace {

ValuePtr cloneOrNull(const ValuePtr& p) {
    return p ? clone(*p) : nullptr;
}

std::vector<ValuePtr> cloneList(const std::vector<ValuePtr>& list) {
    std::vector<ValuePtr> out;
    out.reserve(list.size());
    for (const auto& p : list) out.push_back(cloneOrNull(p));
    return out;
}

}  // namespace

ValuePtr clone(const Value& v) {
    switch (v.type()) {
        case Type::Integer:
            return Value::integer(v.asInteger());
        case Type::Double:
            return Value::number(v.asDouble());
        case Type::Date:
            return Value::date(v.asDouble());
        case Type::String:
            return Value::string(*v.asString());
        case Type::XmlDocument:
            return Value::xmlDocument(*v.asString());
        case Type::Xml:
            return Value::xml(*v.asString());
        case Type::ByteArray:
            return Value::byteArray(*v.asByteArray());
        case Type::Object: {
            const Object& o = *v.asObject();
            Object c;
            c.traits = o.traits;
            c.sealedValues = cloneList(o.sealedValues);
            for (const auto& [name, member] : o.dynamicMembers)
                c.dynamicMembers.emplace(name, cloneOrNull(member));
            c.externalData = o.externalData;
            return Value::object(std::move(c));
        }
        case Type::Array: {
            const Array& a = *v.asArray();
            Array c;
            for (const auto& [name, member] : a.associative)
                c.associative.emplace_back(name, cloneOrNull(member));
            c.dense = cloneList(a.dense);
            return Value::array(std::move(c));
        }
        case Type::VectorInt:
            return Value::vectorInt(*v.asVectorInt());
        case Type::VectorUint:
            return Value::vectorUint(*v.asVectorUint());
        case Type::VectorDouble:
            return Value::vectorDouble(*v.asVectorDouble());
        case Type::VectorObject: {
            const VectorObject& o = *v.asVectorObject();
            return Value::vectorObject({o.fixed, o.typeName, cloneList(o.items)});
        }
        case Type::Dictionary: {
            Dictionary c;
            c.weakKeys = v.asDictionary()->weakKeys;
            for (const auto& [key, member] : v.asDictionary()->entries)
                c.entries.emplace_back(cloneOrNull(key), cloneOrNull(member));
            return Value::dictionary(std::move(c));
        }
        case Type::Undefined:
            return Value::undefined();
        case Type::Null:
            return Value::null();
        case Type::False:
        case Type::True:
            return Value::boolean(v.asBool());
    }
    return Value::undefined();
}

}  // namespace amf3

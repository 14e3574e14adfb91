/*
 * Stores a message's fields in one AMF3 value, the root. Readers look a field up through find,
 * check its type and fall back to the caller's default; writers build a Value and hand it to put,
 * which picks dynamic or sealed members by the same test as find. Message arrays and byte arrays
 * at the root have their own readers. A message stored in another goes in as a copy, while the
 * messages made from array elements share them with their source.
 */
#include "net/Amf3Object.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

#include "amf3/Decoder.h"
#include "engine/base/Log.h"

namespace {

using amf3::Type;
using amf3::Value;

// Any type but the two numeric ones counts as 0, so in the array readers a string element still
// takes its place in the result.
int32_t asInt(const Value& v) {
    if (v.is(Type::Integer)) return v.asInteger();
    if (v.is(Type::Double)) return Amf3Object::toLong(v.asDouble());
    return 0;
}

// A copy walks the message recursively: one nested deeper than a message may arrive (a script can
// build any depth) is refused.
bool copyOfRoot(const Amf3Object* message, Value& out) {
    const size_t limit = amf3::DecodeLimits{}.maxDepth;
    if (amf3::depthOf(message->getRoot(), limit) > limit) {
        engine::log("Amf3Object: a message nested deeper than %zu levels is not copied", limit);
        return false;
    }
    out = amf3::clone(message->getRoot());
    return true;
}

// make appends to the dense part itself instead of returning a value, so it can also leave an
// element out.
template <class T, class Make>
Value denseArray(const std::vector<T>& values, Make make) {
    amf3::Array a;
    a.dense.reserve(values.size());
    for (const auto& v : values) make(v, a.dense);
    return Value::array(std::move(a));
}

// Elements are not checked for type: one that is not an object becomes a message whose named
// readers find nothing. The messages are autoreleased, so a caller retains those it keeps.
std::vector<Amf3Object*> messagesOf(const amf3::Array* array) {
    std::vector<Amf3Object*> out;
    if (!array) return out;
    out.reserve(array->dense.size());
    for (const auto& item : array->dense) out.push_back(Amf3Object::createWithRoot(item));
    return out;
}

std::vector<int> intsOf(const amf3::Array* array) {
    std::vector<int> out;
    if (!array) return out;
    out.reserve(array->dense.size());
    for (const auto& item : array->dense) out.push_back(asInt(item));
    return out;
}

// The span does not own the bytes: v must outlive it. Any other type gives an empty span.
std::span<const uint8_t> bytesOf(const Value& v) {
    auto bytes = v.asByteArray();
    return bytes ? *bytes : std::span<const uint8_t>{};
}

// Text of dump(true), as the log readers expect it.
void dumpValue(const Value* v, const std::string& indent, std::string& out);

// Sealed members come first, sorted by name through the map, then the dynamic ones in their stored
// order. Each member ends with a comma, the last too: a dynamic root holding cmd 5 gives {,
// "dynamic":true, then "cmd":5, then }, on four lines.
void dumpObject(const amf3::Object& o, const std::string& indent, std::string& out) {
    out += indent + "{\n" + indent + "\"dynamic\":" + (o.traits().dynamic ? "true" : "false") + ",";
    std::map<std::string, const Value*> sealed;
    // Stops at the shorter of the two lists, so a name without a value is never read.
    for (size_t i = 0; i < o.traits().sealedNames.size() && i < o.sealedValues.size(); ++i)
        sealed.emplace(o.traits().sealedNames[i], &o.sealedValues[i]);
    auto member = [&](std::string_view name, const Value* v) {
        out += "\n" + indent + "\"";
        out += name;
        out += "\":";
        dumpValue(v, indent + "\t", out);
        out += ",";
    };
    for (const auto& [name, v] : sealed) member(name, v);
    for (const auto& [name, v] : o.dynamicMembers) member(name, &v);
    out += "\n" + indent + "}";
}

void dumpValue(const Value* v, const std::string& indent, std::string& out) {
    char buf[64];
    if (!v) {
        out += "not field";
        return;
    }
    switch (v->type()) {
        case Type::Integer:
            std::snprintf(buf, sizeof buf, "%d", v->asInteger());
            out += buf;
            return;
        case Type::Double:
            std::snprintf(buf, sizeof buf, "%f", v->asDouble());
            out += buf;
            return;
        case Type::True:
        case Type::False:
            out += v->asBool() ? "true" : "false";
            return;
        case Type::String:
            out += '"';
            out += *v->asString();
            out += '"';
            return;
        case Type::Null:
            out += "null";
            return;
        case Type::Object:
            // The member already passed one tab more and this adds another, so an object directly
            // inside the root is indented by two tabs.
            dumpObject(*v->asObject(), indent + "\t", out);
            return;
        case Type::Array:
            out += indent + "[\n";
            // Only the dense part is written.
            for (const auto& item : v->asArray()->dense) {
                dumpValue(&item, indent + "\t", out);
                out += indent + ",\n";
            }
            out += indent + "]";
            return;
        case Type::ByteArray:
            out += indent + "[\n";
            for (uint8_t b : bytesOf(*v)) {
                std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(b));
                out += indent + buf + ",\n";
            }
            out += indent + "]";
            return;
        default:
            out += "not field";
    }
}

}  // namespace

Amf3Object::Amf3Object() : _root(Value::dynamicObject()) {}

// The root may be of any type; on one that is not an object the named readers find nothing and put
// returns early.
Amf3Object::Amf3Object(Value root) : _root(std::move(root)) {}

// Copying the Value alone would share the root, and a later setValue on one message would show in
// the other.
Amf3Object::Amf3Object(const Amf3Object& other) : engine::Ref(other), _root(amf3::clone(other._root)) {}

Amf3Object* Amf3Object::create() {
    return engine::autoreleased(new Amf3Object());
}

Amf3Object* Amf3Object::createWithRoot(Value root) {
    return engine::autoreleased(new Amf3Object(std::move(root)));
}

// NaN is tested first because it fails both comparisons, and casting it or an out-of-range double
// to int32_t is undefined. 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
int32_t Amf3Object::toLong(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);  // truncates toward zero
}

long Amf3Object::saturate(long value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return value;
}

// The pointer leads into the root, so use it before the members change. Sealed members of a
// dynamic object are not looked at here, though dump(true) prints them.
const Value* Amf3Object::find(const char* name) const {
    const amf3::Object* o = name ? _root.asObject() : nullptr;
    if (!o) return nullptr;
    return o->traits().dynamic ? o->dynamicMembers.find(name) : o->sealed(name);
}

void Amf3Object::put(const char* name, Value value) {
    amf3::Object* o = _root.asObject();
    if (!name || !*name || !o) return;
    if (o->traits().dynamic)
        o->dynamicMembers.set(name, std::move(value));
    else
        o->setSealed(name, std::move(value));
}

// Null both for a missing member and for one that is not an array, so the array readers return an
// empty vector in either case.
const amf3::Array* Amf3Object::arrayMember(const char* name) const {
    const Value* v = find(name);
    return v ? v->asArray() : nullptr;
}

// True for a member of any type, including one that holds an AMF3 null.
bool Amf3Object::hasValue(const char* name) const {
    return find(name) != nullptr;
}

int Amf3Object::getIntValue(const char* name, int def) const {
    // Tested before the lookup: a null name gives 0, while a name that is not found gives def.
    if (!name) return 0;
    const Value* v = find(name);
    // Doubles are accepted because setValue stores a long as one.
    if (v && (v->is(Type::Integer) || v->is(Type::Double))) return asInt(*v);
    return def;
}

long Amf3Object::getLongValue(const char* name, long def) const {
    if (!name) return 0;
    const Value* v = find(name);
    if (v && v->is(Type::Double)) return toLong(v->asDouble());
    // Covers integer members and the default. Without the clamp the cast to int could change the
    // default's value: 3000000000 comes back as 2147483647.
    return getIntValue(name, static_cast<int>(saturate(def)));
}

double Amf3Object::getFloatValue(const char* name, double def) const {
    if (!name) return 0.0;
    const Value* v = find(name);
    // Only a stored double counts: a member written as the int 5 gives def here.
    return v && v->is(Type::Double) ? v->asDouble() : def;
}

bool Amf3Object::getBoolValue(const char* name, bool def) const {
    if (!name) return false;
    const Value* v = find(name);
    // AMF3 has separate types for true and false, so both are tested; an integer 1 is not a bool
    // and gives def.
    return v && (v->is(Type::True) || v->is(Type::False)) ? v->asBool() : def;
}

std::string Amf3Object::getStringValue(const char* name, const char* def) const {
    if (!name) return "";
    const Value* v = find(name);
    if (v && v->is(Type::String)) return std::string(*v->asString());
    return def ? def : "";
}

Amf3Object* Amf3Object::getObjectValue(const char* name) const {
    const Value* v = find(name);
    // Cloned, so changes to the returned message do not reach this one, unlike those made through
    // getObjectArray.
    return v && v->is(Type::Object) ? createWithRoot(amf3::clone(*v)) : nullptr;
}

std::vector<int> Amf3Object::getIntArray(const char* name) const {
    return intsOf(arrayMember(name));
}

std::vector<long> Amf3Object::getLongArray(const char* name) const {
    std::vector<long> out;
    const amf3::Array* array = arrayMember(name);
    if (!array) return out;
    out.reserve(array->dense.size());
    // Each element goes through asInt, so doubles are cut to 32 bits like a single long.
    for (const auto& item : array->dense) out.push_back(asInt(item));
    return out;
}

std::vector<Amf3Object*> Amf3Object::getObjectArray(const char* name) const {
    return messagesOf(arrayMember(name));
}

std::vector<int> Amf3Object::getIntArray() const {
    return intsOf(_root.asArray());
}

std::vector<Amf3Object*> Amf3Object::getObjectArray() const {
    return messagesOf(_root.asArray());
}

std::vector<unsigned char> Amf3Object::getByteArray() const {
    auto bytes = _root.asByteArray();
    return bytes ? std::vector<unsigned char>(bytes->begin(), bytes->end()) : std::vector<unsigned char>{};
}

void Amf3Object::setValue(const char* name, int value) {
    put(name, Value::integer(value));
}

void Amf3Object::setValue(const char* name, long value) {
    // Stored as a double even when small; a double holds every 32-bit value exactly. 3000000000 is
    // stored as 2147483647.0.
    put(name, Value::number(static_cast<double>(saturate(value))));
}

void Amf3Object::setValue(const char* name, double value) {
    put(name, Value::number(value));
}

void Amf3Object::setValue(const char* name, bool value) {
    put(name, Value::boolean(value));
}

void Amf3Object::setValue(const char* name, const std::string& value) {
    put(name, Value::string(value));
}

void Amf3Object::setValue(const char* name, const Amf3Object* message) {
    Value copy;
    // The copy is complete before put runs, so a message stored in itself holds its earlier state
    // and no cycle arises.
    if (message && copyOfRoot(message, copy)) put(name, std::move(copy));
}

void Amf3Object::setVectorValue(const char* name, const std::vector<int>& values) {
    put(name, denseArray(values, [](int v, auto& out) { out.push_back(Value::integer(v)); }));
}

void Amf3Object::setVectorValue(const char* name, const std::vector<long>& values) {
    put(name, denseArray(values, [](long v, auto& out) {
            out.push_back(Value::number(static_cast<double>(saturate(v))));
        }));
}

void Amf3Object::setVectorValue(const char* name, const std::vector<std::string>& values) {
    put(name, denseArray(values, [](const std::string& v, auto& out) { out.push_back(Value::string(v)); }));
}

void Amf3Object::setVectorValue(const char* name, const std::vector<Amf3Object*>& messages) {
    put(name, denseArray(messages, [](const Amf3Object* m, auto& out) {
            Value copy;
            // Null and too deeply nested messages are left out, not stored as null, so later ones
            // move up: a, null, b gives two elements.
            if (m && copyOfRoot(m, copy)) out.push_back(std::move(copy));
        }));
}

std::string Amf3Object::dump(bool full) const {
    if (!full) return "amf3";
    std::string out;
    // An object root skips dumpValue, which would indent it by a tab.
    if (const amf3::Object* o = _root.asObject())
        dumpObject(*o, "", out);
    else
        dumpValue(&_root, "", out);
    return out;
}

/*
 * Reads typed values out of JSON objects and gives a default when a key is missing or has the
 * wrong type. The getters go through member(), which asks the KeyIndex in scope for that object
 * and scans the members if there is none. A KeyIndex is a hash table of pointers into the object,
 * linked into a per-thread chain while it lives. Indexes must therefore be destroyed in reverse
 * order of creation, as scoped locals are, and the object must not change meanwhile.
 */
#include "engine/studio/JsonHelper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::json {

namespace {

thread_local KeyIndex* t_current = nullptr;

// Objects this small are scanned faster than hashed.
constexpr rapidjson::SizeType kIndexFrom = 9;

// Option names differ mostly in their length and their last characters ("colorR", "colorG"); a few
// bytes tell them apart, and a match is confirmed by comparing the whole name.
inline uint32_t hashOf(const char* text, size_t length) {
    // The reads below need at least one byte.
    if (length == 0) return 0;
    const auto at = [text](size_t i) { return uint32_t(static_cast<unsigned char>(text[i])); };
    uint32_t h = uint32_t(length) * 0x9E3779B1u;
    h ^= at(0) * 0x85EBCA77u;
    h ^= at(length / 2) * 0xC2B2AE3Du;
    h ^= at(length - 1) * 0x27D4EB2Fu;
    if (length > 1) h ^= at(length - 2) * 0x165667B1u;
    // Slots are picked by the low bits, so the high bits are folded into them.
    return h ^ (h >> 15);
}

}  // namespace

KeyIndex::KeyIndex(const rapidjson::Value& object) : _object(&object), _previous(t_current) {
    t_current = this;
    // A small object still joins the chain, but _slots stays null, which tells forObject to let
    // the caller scan.
    if (!object.IsObject() || object.MemberCount() < kIndexFrom) return;
    // The capacity is a power of two and at least twice the member count, so masking works and a
    // probe always meets an empty slot. 50 members need 100 and get 128, which fits inline; 65
    // need 130 and get 256 on the heap.
    size_t capacity = 16;
    while (capacity < size_t(object.MemberCount()) * 2) capacity *= 2;
    if (capacity <= _inline.size()) {
        _slots = _inline.data();
    } else {
        _heap.assign(capacity, nullptr);
        _slots = _heap.data();
    }
    _mask = capacity - 1;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (!it->name.IsString()) continue;
        const char* name = it->name.GetString();
        const size_t length = it->name.GetStringLength();
        size_t slot = hashOf(name, length) & _mask;
        bool duplicate = false;
        // Steps to the next free slot. An equal name on the way came earlier in the object, so the
        // later one is dropped.
        while (_slots[slot]) {
            const auto& other = _slots[slot]->name;
            if (other.GetStringLength() == length && std::memcmp(other.GetString(), name, length) == 0) {
                duplicate = true;
                break;
            }
            slot = (slot + 1) & _mask;
        }
        if (!duplicate) _slots[slot] = &*it;
    }
}

KeyIndex::~KeyIndex() {
    t_current = _previous;
}

const KeyIndex* KeyIndex::forObject(const rapidjson::Value& object) {
    // The innermost index for the object decides, even when it has no table.
    for (const KeyIndex* index = t_current; index; index = index->_previous)
        if (index->_object == &object) return index->_slots ? index : nullptr;
    return nullptr;
}

// Needs a table; forObject hands out only indexes that have one.
const rapidjson::Value* KeyIndex::find(const char* key) const {
    const size_t length = std::strlen(key);
    for (size_t slot = hashOf(key, length) & _mask; _slots[slot]; slot = (slot + 1) & _mask) {
        const auto& name = _slots[slot]->name;
        if (name.GetStringLength() == length && std::memcmp(name.GetString(), key, length) == 0)
            return &_slots[slot]->value;
    }
    return nullptr;
}

const rapidjson::Value* member(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    if (const KeyIndex* index = KeyIndex::forObject(object)) return index->find(key);
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

bool hasKey(const rapidjson::Value& object, const char* key) {
    // True for a value of any type, null included, so a getter may still return its default for a
    // key that is present.
    return member(object, key) != nullptr;
}

const rapidjson::Value* getObject(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value* v = member(object, key);
    return v && v->IsObject() ? v : nullptr;
}

const rapidjson::Value* getArray(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value* v = member(object, key);
    return v && v->IsArray() ? v : nullptr;
}

bool getBool(const rapidjson::Value& object, const char* key, bool def) {
    const rapidjson::Value* v = member(object, key);
    if (!v) return def;
    if (v->IsBool()) return v->GetBool();
    // Numbers count as flags too: 0 is false, anything else is true.
    if (v->IsNumber()) return v->GetDouble() != 0;
    return def;
}

int getInt(const rapidjson::Value& object, const char* key, int def) {
    const rapidjson::Value* v = member(object, key);
    if (!v || !v->IsNumber()) return def;
    if (v->IsInt()) return v->GetInt();
    const double d = v->GetDouble();
    if (std::isnan(d)) return def;
    // Clamped before the cast, since converting an out-of-range double to int is undefined: 3e9
    // gives 2147483647, and 2.7 is cut to 2.
    return int(std::clamp(d, -2147483648.0, 2147483647.0));
}

float getFloat(const rapidjson::Value& object, const char* key, float def) {
    const rapidjson::Value* v = member(object, key);
    if (!v || !v->IsNumber()) return def;
    const double d = v->GetDouble();
    // The bounds lie just inside the range of float, so 1e300 becomes 3e38 instead of infinity.
    return std::isnan(d) ? def : float(std::clamp(d, -3.0e38, 3.0e38));
}

std::string getString(const rapidjson::Value& object, const char* key, const std::string& def) {
    const rapidjson::Value* v = member(object, key);
    if (!v || !v->IsString()) return def;
    // Copied by length, so the result outlives the document and keeps embedded zero characters.
    return std::string(v->GetString(), v->GetStringLength());
}

}  // namespace engine::json

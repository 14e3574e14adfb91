/*
 * Implements the bag as four separate maps, so one key can hold a text, a list, a map and a
 * pointer at once without one replacing another. Scalar setters turn the value into text and go
 * through store; the numeric and bool getters fetch that text with findText and parse it, so a
 * value may be read as another type than it was written. The remaining getters go through lookup.
 */
#include "core/ExtraParams.h"

#include <limits>
#include <utility>

#include "core/NumberText.h"

namespace {

// The null test comes first because the maps are keyed by std::string, which cannot be built from
// a null pointer. An existing entry is overwritten.
template <typename Map>
void store(Map& map, const char* key, typename Map::mapped_type value) {
    if (key == nullptr) return;
    map.insert_or_assign(key, std::move(value));
}

// Returns a copy, or an empty value when the key is missing; unlike operator[], find adds no entry
// to the map.
template <typename Map>
typename Map::mapped_type lookup(const Map& map, const char* key) {
    if (key == nullptr) return {};
    auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type{} : it->second;
}

template <typename Map>
Map takeAll(Map& from) {
    Map taken = std::move(from);
    // A moved-from map is only guaranteed to be valid, not empty, so the clear makes sure the
    // source bag ends up without entries.
    from.clear();
    return taken;
}

}  // namespace

// The base copy gives the new bag its own count and no script object.
ExtraParams::ExtraParams(const ExtraParams& other)
    : engine::Ref(other),
      _values(other._values),
      _intVectors(other._intVectors),
      _intMaps(other._intMaps),
      _pointers(other._pointers) {}

// The count belongs to the object and not to its contents, so the new bag starts with a fresh Ref
// and takes only the maps.
ExtraParams::ExtraParams(ExtraParams&& other) noexcept
    : engine::Ref(),
      _values(takeAll(other._values)),
      _intVectors(takeAll(other._intVectors)),
      _intMaps(takeAll(other._intMaps)),
      _pointers(takeAll(other._pointers)) {}

// Assignment changes the contents only: this object keeps its count and script identity.
ExtraParams& ExtraParams::operator=(const ExtraParams& other) {
    if (this != &other) {
        _values = other._values;
        _intVectors = other._intVectors;
        _intMaps = other._intMaps;
        _pointers = other._pointers;
    }
    return *this;
}

ExtraParams& ExtraParams::operator=(ExtraParams&& other) noexcept {
    if (this != &other) {
        _values = takeAll(other._values);
        _intVectors = takeAll(other._intVectors);
        _intMaps = takeAll(other._intMaps);
        _pointers = takeAll(other._pointers);
    }
    return *this;
}

ExtraParams* ExtraParams::create() {
    return engine::autoreleased(new ExtraParams());
}

void ExtraParams::setValue(const char* key, const std::string& value) {
    store(_values, key, value);
}

void ExtraParams::setValue(const char* key, const char* value) {
    // Tested here because store would have to build a std::string from the null pointer.
    if (value != nullptr) store(_values, key, value);
}

void ExtraParams::setValue(const char* key, int32_t value) {
    store(_values, key, numberToText(value));
}

void ExtraParams::setValue(const char* key, long value) {
    constexpr long kMin = std::numeric_limits<int32_t>::min();
    constexpr long kMax = std::numeric_limits<int32_t>::max();
    // Where long has 64 bits, 3000000000 is stored as "2147483647"; clamping has to come before
    // the cast, which would change the number.
    setValue(key, static_cast<int32_t>(value < kMin ? kMin : value > kMax ? kMax : value));
}

void ExtraParams::setValue(const char* key, float value) {
    store(_values, key, numberToText(static_cast<double>(value)));
}

void ExtraParams::setValue(const char* key, double value) {
    store(_values, key, numberToText(value));
}

void ExtraParams::setValue(const char* key, bool value) {
    store(_values, key, value ? "true" : "false");
}

void ExtraParams::setVectorValue(const char* key, const IntVector& value) {
    store(_intVectors, key, value);
}

void ExtraParams::setMapValue(const char* key, const IntMap& value) {
    store(_intMaps, key, value);
}

void ExtraParams::setVoidValue(const char* key, void* value) {
    store(_pointers, key, Pointer{value, 0});
}

void ExtraParams::setVoidValue(const char* key, void* value, unsigned tag) {
    store(_pointers, key, Pointer{value, tag});
}

// The pointer refers into the map, so it must not be kept across a change to the bag.
const std::string* ExtraParams::findText(const char* key) const {
    if (key == nullptr) return nullptr;
    auto it = _values.find(key);
    return it == _values.end() ? nullptr : &it->second;
}

std::string ExtraParams::getStringValue(const char* key) const {
    return lookup(_values, key);
}

int32_t ExtraParams::getIntValue(const char* key) const {
    const std::string* text = findText(key);
    // Parsing stops at the first character that is no digit: a double 3.9, stored as "3.900000",
    // reads as 3, and a bool's "true" reads as 0.
    return text ? leadingInt(*text) : 0;
}

int32_t ExtraParams::getLongValue(const char* key) const {
    return getIntValue(key);
}

float ExtraParams::getFloatValue(const char* key) const {
    const std::string* text = findText(key);
    return text ? narrowToFloat(leadingDouble(*text)) : 0.0f;
}

bool ExtraParams::getBoolValue(const char* key) const {
    const std::string* text = findText(key);
    // Only the exact text "true" counts, so a value set as the integer 1 reads as false.
    return text != nullptr && *text == "true";
}

bool ExtraParams::hasProperty(const char* key) const {
    return findText(key) != nullptr;
}

ExtraParams::IntVector ExtraParams::getIntVector(const char* key) const {
    return lookup(_intVectors, key);
}

ExtraParams::IntMap ExtraParams::getIntMapValue(const char* key) const {
    return lookup(_intMaps, key);
}

void* ExtraParams::getVoidPointValue(const char* key) const {
    // A missing key yields a default Pointer, so the result is null just as for a stored null.
    return lookup(_pointers, key).value;
}

unsigned ExtraParams::getVoidPointTag(const char* key) const {
    return lookup(_pointers, key).tag;
}

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/base/Ref.h"

// The framework's one payload type: a bag of named values travelling with every event.
// Scalars are kept as text and converted on read; integer lists, integer maps and untyped
// pointers live in maps of their own. Native code uses it as a plain value (copies are
// independent bags); scripts get it as a reference-counted object.
class ExtraParams : public engine::Ref {
public:
    using IntVector = std::vector<int32_t>;
    using IntMap = std::map<int32_t, int32_t>;

    ExtraParams() = default;
    ExtraParams(const ExtraParams& other);
    ExtraParams(ExtraParams&& other) noexcept;
    ExtraParams& operator=(const ExtraParams& other);
    ExtraParams& operator=(ExtraParams&& other) noexcept;
    ~ExtraParams() override = default;

    // A new empty bag, released at the end of the frame unless kept.
    static ExtraParams* create();

    // A null key makes every setter do nothing and every getter return its default.
    void setValue(const char* key, const std::string& value);
    void setValue(const char* key, const char* value);  // a null value changes nothing
    void setValue(const char* key, int32_t value);
    void setValue(const char* key, long value);  // the system's long is 32 bits: saturates
    void setValue(const char* key, float value);
    void setValue(const char* key, double value);
    void setValue(const char* key, bool value);
    // Any other pointer would silently become a bool: pointers go through setVoidValue.
    template <typename T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char>) void setValue(const char* key, T* value) = delete;
    void setVectorValue(const char* key, const IntVector& value);
    void setMapValue(const char* key, const IntMap& value);
    void setVoidValue(const char* key, void* value);  // not owned
    // The same with a tag kept beside the pointer (an object's unique id, so a reader can tell the
    // object from a newer one at the same address); copies of the bag keep it.
    void setVoidValue(const char* key, void* value, unsigned tag);

    std::string getStringValue(const char* key) const;
    int32_t getIntValue(const char* key) const;
    int32_t getLongValue(const char* key) const;
    float getFloatValue(const char* key) const;
    bool getBoolValue(const char* key) const;
    // Whether the text entries hold the key (lists, maps and pointers do not count).
    bool hasProperty(const char* key) const;
    IntVector getIntVector(const char* key) const;
    IntMap getIntMapValue(const char* key) const;
    void* getVoidPointValue(const char* key) const;
    unsigned getVoidPointTag(const char* key) const;  // 0 when none was given

    const std::map<std::string, std::string>& getValues() const { return _values; }

private:
    const std::string* findText(const char* key) const;

    std::map<std::string, std::string> _values;
    std::map<std::string, IntVector> _intVectors;
    std::map<std::string, IntMap> _intMaps;
    struct Pointer {
        void* value = nullptr;
        unsigned tag = 0;
    };
    std::map<std::string, Pointer> _pointers;
};

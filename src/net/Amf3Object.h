#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "amf3/Value.h"
#include "engine/base/Ref.h"

// A network message: one AMF3 value, the root, which for every message the system builds or
// expects is an object whose members are the message's fields. "cmd" is the command number.
//
// Members are looked up among the root's dynamic members when its traits are dynamic, otherwise
// among its sealed members. The long forms carry a 32-bit value (saturated) that travels as an
// AMF3 double.
class Amf3Object : public engine::Ref {
public:
    // Empty message: anonymous, dynamic root object; autoreleased.
    static Amf3Object* create();
    // A message around an existing value (shared, not copied); autoreleased.
    static Amf3Object* createWithRoot(amf3::Value root);

    Amf3Object();
    explicit Amf3Object(amf3::Value root);
    // A copy owns a copy of the root, like the copies setValue and getObjectValue make.
    Amf3Object(const Amf3Object& other);
    Amf3Object& operator=(const Amf3Object&) = delete;

    const amf3::Value& getRoot() const { return _root; }

    int getType() const { return getIntValue("cmd", 0); }
    void setType(int cmd) { setValue("cmd", cmd); }

    bool hasValue(const char* name) const;
    int getIntValue(const char* name, int def) const;
    long getLongValue(const char* name, long def) const;
    double getFloatValue(const char* name, double def) const;
    bool getBoolValue(const char* name, bool def) const;
    std::string getStringValue(const char* name, const char* def) const;
    // A new message holding a copy of the member object, autoreleased; null when not an object.
    Amf3Object* getObjectValue(const char* name) const;
    std::vector<int> getIntArray(const char* name) const;
    std::vector<long> getLongArray(const char* name) const;
    // One autoreleased message per dense element, sharing the element.
    std::vector<Amf3Object*> getObjectArray(const char* name) const;

    // The root read as an array or a byte array.
    std::vector<int> getIntArray() const;
    std::vector<Amf3Object*> getObjectArray() const;
    std::vector<unsigned char> getByteArray() const;

    // Writers do nothing for a null or empty name (an empty name would read as the end of the
    // dynamic members) or a root that is not an object.
    void setValue(const char* name, int value);
    void setValue(const char* name, long value);
    void setValue(const char* name, double value);
    void setValue(const char* name, bool value);
    void setValue(const char* name, const std::string& value);
    // Without it a string literal would pick the bool overload.
    void setValue(const char* name, const char* value) { setValue(name, std::string(value ? value : "")); }
    // Stores a copy of the message's root taken now; a null message, or one nested deeper than a message
    // may arrive (logged), writes nothing.
    void setValue(const char* name, const Amf3Object* message);
    void setVectorValue(const char* name, const std::vector<int>& values);
    void setVectorValue(const char* name, const std::vector<long>& values);
    void setVectorValue(const char* name, const std::vector<std::string>& values);
    void setVectorValue(const char* name, const std::vector<Amf3Object*>& messages);

    // "amf3", or with full a JSON-like text of the root object.
    std::string dump(bool full = false) const;

    // A 32-bit long from a double: truncated toward zero, saturated, NaN as 0.
    static int32_t toLong(double value);

private:
    const amf3::Value* find(const char* name) const;
    void put(const char* name, amf3::Value value);
    const amf3::Array* arrayMember(const char* name) const;
    static long saturate(long value);

    amf3::Value _root;
};

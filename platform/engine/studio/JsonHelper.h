#pragma once

#include <rapidjson/document.h>

#include <array>
#include <string>
#include <vector>

namespace engine::json {

// While it lives, the reads below look `object`'s keys up in a table built once, instead of scanning
// the members for every key (an editor record carries some fifty options, each read once or more).
// Indexes nest: the innermost one in scope on this thread answers for its object. A key written twice
// reads as its first occurrence, as a scan would find it.
class KeyIndex {
public:
    explicit KeyIndex(const rapidjson::Value& object);
    ~KeyIndex();
    KeyIndex(const KeyIndex&) = delete;
    KeyIndex& operator=(const KeyIndex&) = delete;

    // Null when `object` is not the indexed one (the caller scans instead).
    static const KeyIndex* forObject(const rapidjson::Value& object);
    const rapidjson::Value* find(const char* key) const;

private:
    using Member = rapidjson::Value::Member;
    const rapidjson::Value* _object;
    KeyIndex* _previous;
    size_t _mask = 0;
    std::array<const Member*, 128> _inline {};
    std::vector<const Member*> _heap;
    const Member** _slots = nullptr;
};

// Reads of a layout's keys: a missing key, or one of the wrong type, gives the default.
const rapidjson::Value* member(const rapidjson::Value& object, const char* key);
const rapidjson::Value* getObject(const rapidjson::Value& object, const char* key);
const rapidjson::Value* getArray(const rapidjson::Value& object, const char* key);
bool getBool(const rapidjson::Value& object, const char* key, bool def = false);
int getInt(const rapidjson::Value& object, const char* key, int def = 0);
float getFloat(const rapidjson::Value& object, const char* key, float def = 0.f);
std::string getString(const rapidjson::Value& object, const char* key, const std::string& def = "");
bool hasKey(const rapidjson::Value& object, const char* key);

}  // namespace engine::json

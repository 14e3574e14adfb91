#pragma once

#include <rapidjson/document.h>

#include <string>

namespace engine::json {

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

#include "engine/studio/JsonHelper.h"

#include <algorithm>
#include <cmath>

namespace engine::json {

const rapidjson::Value* member(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

bool hasKey(const rapidjson::Value& object, const char* key) {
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
    if (v->IsNumber()) return v->GetDouble() != 0;
    return def;
}

int getInt(const rapidjson::Value& object, const char* key, int def) {
    const rapidjson::Value* v = member(object, key);
    if (!v || !v->IsNumber()) return def;
    if (v->IsInt()) return v->GetInt();
    const double d = v->GetDouble();
    if (std::isnan(d)) return def;
    return int(std::clamp(d, -2147483648.0, 2147483647.0));
}

float getFloat(const rapidjson::Value& object, const char* key, float def) {
    const rapidjson::Value* v = member(object, key);
    if (!v || !v->IsNumber()) return def;
    const double d = v->GetDouble();
    return std::isnan(d) ? def : float(std::clamp(d, -3.0e38, 3.0e38));
}

std::string getString(const rapidjson::Value& object, const char* key, const std::string& def) {
    const rapidjson::Value* v = member(object, key);
    if (!v || !v->IsString()) return def;
    return std::string(v->GetString(), v->GetStringLength());
}

}  // namespace engine::json

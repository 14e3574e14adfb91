#include "Replies.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace devserver {
namespace {

amf3::ValuePtr toAmf3(const rapidjson::Value& json) {
    if (json.IsNull()) return amf3::Value::null();
    if (json.IsBool()) return amf3::Value::boolean(json.GetBool());
    if (json.IsInt64()) {
        int64_t i = json.GetInt64();
        if (i >= amf3::kIntegerMin && i <= amf3::kIntegerMax) return amf3::Value::integer(static_cast<int32_t>(i));
        return amf3::Value::number(static_cast<double>(i));
    }
    if (json.IsNumber()) return amf3::Value::number(json.GetDouble());
    if (json.IsString()) return amf3::Value::string(std::string(json.GetString(), json.GetStringLength()));
    if (json.IsArray()) {
        amf3::Array a;
        for (const auto& item : json.GetArray()) a.dense.push_back(toAmf3(item));
        return amf3::Value::array(std::move(a));
    }
    auto object = amf3::Value::dynamicObject();
    for (const auto& m : json.GetObject()) {
        std::string name(m.name.GetString(), m.name.GetStringLength());
        if (!name.empty()) object->asObject()->dynamicMembers[name] = toAmf3(m.value);
    }
    return object;
}

bool parseCommand(const char* text, int& cmd) {
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno || end == text || *end || value < INT32_MIN || value > INT32_MAX) return false;
    cmd = static_cast<int>(value);
    return true;
}

}  // namespace

bool Replies::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(text.str().c_str());
    if (doc.HasParseError()) {
        error = path + ": " + rapidjson::GetParseError_En(doc.GetParseError()) + " at offset " +
                std::to_string(doc.GetErrorOffset());
        return false;
    }
    if (!doc.IsObject()) {
        error = path + ": not a JSON object of command numbers";
        return false;
    }
    for (const auto& m : doc.GetObject()) {
        int cmd;
        if (!parseCommand(m.name.GetString(), cmd)) {
            error = path + ": \"" + m.name.GetString() + "\" is not a command number";
            return false;
        }
        std::vector<amf3::ValuePtr> list;
        if (m.value.IsArray()) {
            for (const auto& item : m.value.GetArray()) list.push_back(toAmf3(item));
        } else {
            list.push_back(toAmf3(m.value));
        }
        for (const auto& reply : list) {
            if (!reply->is(amf3::Type::Object)) {
                error = path + ": a reply to " + std::to_string(cmd) + " is not an object";
                return false;
            }
        }
        _replies[cmd] = std::move(list);
    }
    return true;
}

std::vector<amf3::ValuePtr> Replies::find(int cmd) const {
    std::vector<amf3::ValuePtr> out;
    auto it = _replies.find(cmd);
    if (it == _replies.end()) return out;
    for (const auto& reply : it->second) {
        auto copy = amf3::clone(*reply);
        copy->asObject()->dynamicMembers.try_emplace("cmd", amf3::Value::integer(cmd));
        out.push_back(copy);
    }
    return out;
}

}  // namespace devserver

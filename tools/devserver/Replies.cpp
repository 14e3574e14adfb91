/*
 * Turns a JSON file into AMF3 reply values kept by command number, and hands out copies of them on
 * request. The text is read whole and parsed in place: rapidjson's reader fires events at Builder,
 * which assembles one value tree with a stack of open containers. load then checks the tree's
 * shape and fills _replies entry by entry, so entries stored before a bad one stay. find reads
 * that map and clones what it returns.
 */
#include "Replies.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "amf3/Decoder.h"

namespace devserver {
namespace {

// A client decodes no deeper than this, so a deeper reply could never reach it.
constexpr size_t kMaxDepth = amf3::DecodeLimits{}.maxDepth;

// Builds AMF3 values straight from the parser's events. (Debian's rapidjson Document trips
// UndefinedBehaviorSanitizer on its first push; the reader alone, parsing in place, does not.)
class Builder {
public:
    amf3::Value result() const { return _root; }
    bool tooDeep() const { return _tooDeep; }

    bool Null() { return add(amf3::Value::null()); }
    bool Bool(bool b) { return add(amf3::Value::boolean(b)); }
    bool Int(int i) { return Int64(i); }
    bool Uint(unsigned u) { return Int64(u); }
    // Signed and small unsigned numbers all come through here. With AMF3's signed 29-bit range,
    // 268435455 stays an integer and 268435456 becomes a double.
    bool Int64(int64_t i) {
        if (i >= amf3::kIntegerMin && i <= amf3::kIntegerMax)
            return add(amf3::Value::integer(static_cast<int32_t>(i)));
        return add(amf3::Value::number(static_cast<double>(i)));
    }
    // Compared as unsigned before the cast: a value above INT64_MAX would otherwise turn negative
    // and could pass for a small integer.
    bool Uint64(uint64_t u) {
        return u <= static_cast<uint64_t>(amf3::kIntegerMax)
                   ? Int64(static_cast<int64_t>(u))
                   : add(amf3::Value::number(static_cast<double>(u)));
    }
    bool Double(double d) { return add(amf3::Value::number(d)); }
    // The reader calls this just when numbers are parsed as strings, a flag load does not set.
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* s, rapidjson::SizeType len, bool) {
        return add(amf3::Value::string(std::string_view(s, len)));
    }
    bool StartObject() { return open(amf3::Value::dynamicObject()); }
    // The name waits in _key for the value event that follows, where add or open picks it up.
    bool Key(const char* s, rapidjson::SizeType len, bool) {
        _key.assign(s, len);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(amf3::Value::array({})); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    struct Open {
        amf3::Value value;
        std::string key;  // the member this container fills in its parent
    };

    // Files a finished value where it belongs: as the root when no container is open, else in the
    // innermost one. Returning true lets the parse go on, also when a member with an empty name is
    // dropped.
    bool add(amf3::Value v) {
        if (_open.empty()) {
            _root = std::move(v);
        } else if (amf3::Array* a = _open.back().value.asArray()) {
            a->dense.push_back(std::move(v));
        } else if (!_key.empty()) {  // an empty name cannot travel as a dynamic member
            _open.back().value.asObject()->dynamicMembers.set(_key, std::move(v));
        }
        return true;
    }
    // With kMaxDepth containers already open, one more ends the parse. The flag lets load tell
    // this stop from a syntax error.
    bool open(amf3::Value v) {
        if (_open.size() >= kMaxDepth) {
            _tooDeep = true;
            return false;
        }
        _open.push_back({std::move(v), _key});
        return true;
    }
    // In {"a":{"b":1}} the inner name "b" overwrites _key, so the "a" saved by open is put back
    // before the inner object is filed. The pop comes first, so that add sees the parent on top,
    // or an empty stack for the root.
    bool close() {
        Open done = std::move(_open.back());
        _open.pop_back();
        _key = done.key;
        return add(std::move(done.value));
    }

    amf3::Value _root;
    std::vector<Open> _open;
    std::string _key;
    bool _tooDeep = false;
};

// Takes the whole text or nothing: "", "12x" and numbers outside 32 bits fail and leave cmd alone.
// The range test matters where long is wider than int.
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
    std::error_code ec;
    // On Linux a folder can be opened for reading, and would then look like an empty file.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + " is a folder, not a replies file";
        return false;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno ? errno : ENOENT);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    if (json.rfind("\xEF\xBB\xBF", 0) == 0) {
        error = path + " starts with a byte-order mark: save it as UTF-8 without one";
        return false;
    }
    // Parsing in place writes decoded strings over json, so the buffer must be writable and
    // outlive the parse.
    rapidjson::InsituStringStream stream(json.data());
    rapidjson::Reader reader;
    Builder builder;
    // Iterative: the parser's own stack, not the thread's, follows the nesting.
    rapidjson::ParseResult ok =
        reader.Parse<rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag>(stream, builder);
    // Asked before the general error, because a handler that returns false also makes the parse
    // fail, with a message that says nothing of depth.
    if (builder.tooDeep()) {
        error = path + ": nested deeper than " + std::to_string(kMaxDepth) + " levels at offset " +
                std::to_string(ok.Offset());
        return false;
    }
    if (!ok) {
        error = path + ": " + rapidjson::GetParseError_En(ok.Code()) + " at offset " +
                std::to_string(ok.Offset());
        return false;
    }
    amf3::Value root = builder.result();
    if (!root.is(amf3::Type::Object)) {
        error = path + ": not a JSON object of command numbers";
        return false;
    }
    for (const auto& [name, value] : root.asObject()->dynamicMembers) {
        int cmd;
        if (!parseCommand(name.c_str(), cmd)) {
            error = path + ": \"" + std::string(name) + "\" is not a command number";
            return false;
        }
        std::vector<amf3::Value> list;
        // A single object is stored as a list of one. An empty array gives an empty list: has says
        // yes, find returns nothing.
        if (const amf3::Array* a = value.asArray())
            list.assign(a->dense.begin(), a->dense.end());
        else
            list.push_back(value);
        for (const auto& reply : list) {
            if (!reply.is(amf3::Type::Object)) {
                error = path + ": a reply to " + std::to_string(cmd) + " is not an object";
                return false;
            }
        }
        _replies[cmd] = std::move(list);
    }
    return true;
}

// "cmd" is added to the clone, so the stored reply stays as loaded. asObject needs no null check
// here, since load stores nothing but objects.
std::vector<amf3::Value> Replies::find(int cmd) const {
    std::vector<amf3::Value> out;
    auto it = _replies.find(cmd);
    if (it == _replies.end()) return out;
    for (const auto& reply : it->second) {
        auto copy = amf3::clone(reply);
        amf3::Members& members = copy.asObject()->dynamicMembers;
        if (!members.contains("cmd")) members.set("cmd", amf3::Value::integer(cmd));
        out.push_back(copy);
    }
    return out;
}

}  // namespace devserver

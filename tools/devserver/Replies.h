#pragma once

#include <map>
#include <string>
#include <vector>

#include "amf3/Value.h"

namespace devserver {

// Replies read from a JSON file: {"30001": {...}, "12001": [{...}, {...}]}. A command maps to one
// reply object or to a list of them, sent in order. JSON integers that fit 29 bits become AMF3
// integers, other numbers doubles, objects anonymous dynamic objects, arrays dense arrays.
class Replies {
public:
    // False with a reason when the file is missing or not such a JSON object.
    bool load(const std::string& path, std::string& error);
    // The replies for cmd, each a fresh value with "cmd" set to cmd unless it names its own; empty
    // when the file has none for cmd.
    std::vector<amf3::Value> find(int cmd) const;
    bool has(int cmd) const { return _replies.count(cmd) != 0; }

private:
    std::map<int, std::vector<amf3::Value>> _replies;
};

}  // namespace devserver

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "amf3/Value.h"

namespace trace {

// JSON text of a value on one line: objects with their sealed then dynamic members, arrays as a list
// (an associative part as an object beside it), byte arrays as hex, dates as their milliseconds.
std::string toJson(const amf3::Value& value);

// A message body as "cmd N {...}", or how many bytes it holds when it is no AMF 3 value.
std::string describeMessage(const std::vector<uint8_t>& body);

}  // namespace trace

#pragma once

#include <cstdint>

// Constant groups are written once as X-macro lists of (name, value); these expand a list
// into C++ declarations, and Constants.cpp expands the same lists into the script table.
#define CITADEL_ENUM_MEMBER(name, value) name = (value),
#define CITADEL_INT_CONSTANT(name, value) inline constexpr int32_t name = (value);

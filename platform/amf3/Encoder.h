#pragma once

#include "amf3/Value.h"

namespace amf3 {

// Writes one value the way the system always does: every string, traits and object inline
// (never a reference), dynamic members in ascending byte order of their names, integers outside
// the 29-bit range as doubles.
//
// Appends to out and returns true; returns false (out then holds a partial value) for what the
// format cannot carry: a string, byte array or count of 2^28 or more, an empty dynamic member
// or associative name (it would read as the end marker), or sealed values that do not match
// the sealed names.
bool encode(const Value& value, Bytes& out);

// The same, into a fresh buffer; empty on failure.
Bytes encode(const Value& value);

}  // namespace amf3

#pragma once

#include <string>

// The SHA-256 digest of the file at `path` as 64 lower-case hex digits. libcrypto is loaded when a
// digest is first made. False when the file cannot be read or libcrypto cannot be loaded (logged once).
bool sha256HexOfFile(const std::string& path, std::string& hex);

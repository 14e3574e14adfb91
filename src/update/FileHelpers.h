#pragma once

#include <cstdio>
#include <string>

// What the downloads and the unpacking need of the file system.

// Opens `path` for writing raw bytes (created or truncated, not world-writable, never through a link).
FILE* openForWrite(const std::string& path);

bool isDirectory(const std::string& path);
// The path itself is a symbolic link (it is not followed).
bool isLink(const std::string& path);
// One directory, mode 0755; true when it was made or already is a directory.
bool makeDirectory(const std::string& path);

// A relative name that would lead out of the folder it is taken in: absolute, or with a ".."
// component. The empty name stays inside (it names the folder itself).
bool leavesFolder(const std::string& name);

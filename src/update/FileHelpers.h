#pragma once

#include <cstdio>
#include <string>

// What the downloads and the unpacking need of the file system.

// Opens `path` for writing raw bytes (created or truncated, not world-writable, never through a link).
FILE* openForWrite(const std::string& path);

// Where a download to `path` is written until it is complete: beside it, so the rename that puts it in
// place stays on one file system. A run killed mid-transfer leaves its bytes there, never at `path`.
std::string partialPath(const std::string& path);
// Puts a completed download in place: its bytes reach the disk, its file (open on partialPath(path))
// is closed and renamed to `path`. On any failure the partial file is removed.
bool putInPlace(FILE* file, const std::string& path);
// Closes a download's file and removes it.
void discardPartial(FILE* file, const std::string& path);

bool isDirectory(const std::string& path);
// The path itself is a symbolic link (it is not followed).
bool isLink(const std::string& path);
// One directory, mode 0755; true when it was made or already is a directory.
bool makeDirectory(const std::string& path);

// A relative name that would lead out of the folder it is taken in: absolute, or with a ".."
// component. The empty name stays inside (it names the folder itself).
bool leavesFolder(const std::string& name);

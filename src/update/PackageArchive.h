#pragma once

#include <string>

// The storage path's names that begin with this are the updater's own (the package file among them).
constexpr const char* kReservedPrefix = "gantry-update-";

// Unpacks the zip package at `path` into `storage` (a folder path ending in '/'), logging each step.
// Every entry is checked before anything is written: an entry that is absolute, has a ".." component,
// has no name, is a link or lies under one of the updater's own names refuses the whole package. A directory on the way that is a link is not
// followed. minizip is loaded when a package is first unpacked. False when minizip cannot be loaded,
// the package cannot be read or is refused, an entry cannot be written, or the process exit has begun.
bool unpackPackage(const std::string& path, const std::string& storage);

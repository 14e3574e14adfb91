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

// Installing a package goes through a staging folder in the storage path, so that a kill or a failure
// at any step leaves either the files before the update or those after it, never a mix:
// stagePackage unpacks into the staging folder and, once every entry is written and checked, writes
// the completion marker (holding the version) last; installStaged then moves the entries in place;
// the caller stores the version keys and removes the staging. At launch, a completed staging is
// finished (rolled forward) and an incomplete one removed, before anything reads the storage path.

// False, with the staging removed, when the package cannot be unpacked or is refused.
bool stagePackage(const std::string& path, const std::string& storage, const std::string& version);
// The version a completed staging installs; empty when there is none or it is incomplete.
std::string stagedVersion(const std::string& storage);
bool hasStaging(const std::string& storage);
// Moves the entries of a completed staging in place, replacing what is there (a link is replaced,
// not followed). True when every entry was moved; moving again after a kill finishes the rest.
bool installStaged(const std::string& storage);
void removeStaging(const std::string& storage);

// Test hook: with CITADEL_TEST_HOOK_KILL_AT set to `step`, the process kills itself (SIGKILL) there,
// so the tests can check what a kill at each step of an install leaves behind.
void testHookKillAt(const char* step);

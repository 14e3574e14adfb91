#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/ProcessState.h"
#include "../support/TempDir.h"
#include "engine/io/FileUtils.h"

using testsupport::TempDir;

inline std::string fixture(const std::string& name) {
    return std::string(CITADEL_FIXTURES) + "/data/" + name;
}

// Search paths of the file utilities reset to exactly these folders, in order.
inline void useSearchPaths(const std::vector<std::string>& paths) {
    auto* files = engine::FileUtils::getInstance();
    files->reset();
    files->setSearchPaths(paths);
}

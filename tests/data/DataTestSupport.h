#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/io/FileUtils.h"

// A fresh temporary folder for data files the test writes itself, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "citadel-data-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) _path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return _path; }

    // Writes text to path/name (folders created) and returns the full path.
    std::string write(const std::string& name, const std::string& text) const {
        if (_path.empty()) return {};
        std::filesystem::path full = std::filesystem::path(_path) / name;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << text;
        return full.string();
    }

private:
    std::string _path;
};

inline std::string fixture(const std::string& name) {
    return std::string(CITADEL_FIXTURES) + "/data/" + name;
}

// Search paths of the file utilities reset to exactly these folders, in order.
inline void useSearchPaths(const std::vector<std::string>& paths) {
    auto* files = engine::FileUtils::getInstance();
    files->reset();
    files->setSearchPaths(paths);
}

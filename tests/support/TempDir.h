#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Files.h"

namespace testsupport {

// A fresh folder under the system's temp folder, removed with everything in it at the end. path() is
// empty when it could not be made (the failure is already reported).
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "citadel-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            _path = pattern;
        else
            ADD_FAILURE() << "no temp folder " << pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return _path; }
    // The path with a trailing slash, the way the engine's folder settings take it.
    std::string folder() const { return _path.string() + "/"; }

    // Writes text to the relative path rel (folders created) and returns the full path.
    std::string write(const std::string& rel, const std::string& text) const {
        const std::filesystem::path full = _path / rel;
        writeFile(full, text);
        return full.string();
    }

private:
    std::filesystem::path _path;
};

}  // namespace testsupport

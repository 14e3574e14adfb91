// Update packages on hostile zips: unpacked straight and through the staging install into a storage
// path of this process's own. After every run nothing lies outside the storage path and no link was
// made anywhere; the storage path is emptied for the next run.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzFiles.h"
#include "engine/base/Log.h"
#include "update/PackageArchive.h"

namespace fs = std::filesystem;

namespace {

struct Paths {
    std::string root;     // holds only the package and the folders down to the storage path
    std::string package;
    std::string storage;  // root/d1/d2/d3/storage/: a ".." that got through lands in a checked folder
};

Paths setUp() {
    engine::setLogToStderr(false);
    Paths p;
    p.root = fuzzsupport::privateFolder("package");
    p.package = p.root + "package.zip";
    p.storage = p.root + "d1/d2/d3/storage/";
    return p;
}

// Everything below root: the storage path's contents may be anything but links; elsewhere only the
// package and the folders on the way.
void check(const Paths& p) {
    const fs::path storage = fs::path(p.storage).parent_path();
    for (auto it = fs::recursive_directory_iterator(p.root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) std::abort();
        if (S_ISLNK(st.st_mode)) std::abort();  // a link was made
        const std::string rel = path.lexically_relative(storage).string();
        const bool inside = rel != "." && rel != ".." && rel.compare(0, 3, "../") != 0;
        if (inside || path == storage) continue;
        const std::string name = path.lexically_relative(p.root).string();
        if (name != "package.zip" && name != "d1" && name != "d1/d2" && name != "d1/d2/d3") std::abort();
    }
}

void reset(const Paths& p) {
    std::error_code ec;
    fs::remove_all(p.storage, ec);
    fs::create_directories(p.storage);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Paths p = setUp();
    fuzzsupport::writeFile(p.package, data, size);
    reset(p);
    unpackPackage(p.package, p.storage);
    check(p);
    reset(p);
    if (stagePackage(p.package, p.storage, "1.0.1")) {
        if (stagedVersion(p.storage) != "1.0.1") std::abort();
        installStaged(p.storage);
        removeStaging(p.storage);
    }
    check(p);
    reset(p);
    return 0;
}

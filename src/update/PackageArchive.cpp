#include "update/PackageArchive.h"

#include <sys/stat.h>
#include <unzip.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/base/LazyLibrary.h"
#include "engine/base/Log.h"
#include "update/FileHelpers.h"
#include "update/UpdateWorkers.h"

namespace {

constexpr size_t kMaxEntryName = 512;
constexpr size_t kReadBufferSize = 8192;

// An entry name that would leave the storage path: absolute, or with a ".." component (an empty name
// names the storage path itself).
bool escapes(const std::string& name) {
    return name.empty() || leavesFolder(name);
}

// The first component of an entry name as the file system resolves it ("./a//b" is "a").
std::string firstComponent(const std::string& name) {
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".") return part;
        start = end + 1;
    }
    return "";
}

// The updater keeps its own files in the storage path under names with this prefix (the package
// among them): an entry there would overwrite the archive being read.
bool reservedName(const std::string& name) {
    return firstComponent(name).rfind(kReservedPrefix, 0) == 0;
}

// The minizip functions the unpacking uses; minizip is loaded when a package is first unpacked.
struct Minizip {
    decltype(&::unzOpen64) open64;
    decltype(&::unzGetGlobalInfo64) getGlobalInfo64;
    decltype(&::unzClose) close;
    decltype(&::unzGoToFirstFile) goToFirstFile;
    decltype(&::unzGoToNextFile) goToNextFile;
    decltype(&::unzGetCurrentFileInfo64) getCurrentFileInfo64;
    decltype(&::unzOpenCurrentFile) openCurrentFile;
    decltype(&::unzReadCurrentFile) readCurrentFile;
    decltype(&::unzCloseCurrentFile) closeCurrentFile;
};

// Null when minizip cannot be loaded (logged once). Code holding an open archive uses unz().
const Minizip* minizip() {
    static const Minizip* const loaded = []() -> const Minizip* {
        static engine::LazyLibrary lib("libminizip.so.1");
        static Minizip m{};
        if (!lib.bind({{"unzOpen64", &m.open64},
                       {"unzGetGlobalInfo64", &m.getGlobalInfo64},
                       {"unzClose", &m.close},
                       {"unzGoToFirstFile", &m.goToFirstFile},
                       {"unzGoToNextFile", &m.goToNextFile},
                       {"unzGetCurrentFileInfo64", &m.getCurrentFileInfo64},
                       {"unzOpenCurrentFile", &m.openCurrentFile},
                       {"unzReadCurrentFile", &m.readCurrentFile},
                       {"unzCloseCurrentFile", &m.closeCurrentFile}}))
            return nullptr;
        return &m;
    }();
    return loaded;
}

const Minizip& unz() {
    return *minizip();
}

// Zip entries made on Unix keep their file type in the high half of the external attributes.
bool isLinkEntry(const unz_file_info64& info) {
    constexpr unsigned kUnixHost = 3;
    if ((info.version >> 8) != kUnixHost) return false;
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    return (mode & S_IFMT) == S_IFLNK;
}

bool readEntryInfo(unzFile zip, unz_file_info64& info, std::string& name) {
    char buffer[kMaxEntryName + 1] = {};
    if (unz().getCurrentFileInfo64(zip, &info, buffer, kMaxEntryName, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    name = buffer;
    return true;
}

// Every entry is checked before anything is written, so a refused archive writes nothing at all.
bool archiveStaysInside(unzFile zip, uint64_t entries) {
    if (unz().goToFirstFile(zip) != UNZ_OK) return entries == 0;
    for (uint64_t i = 0; i < entries; ++i) {
        unz_file_info64 info{};
        std::string name;
        if (!readEntryInfo(zip, info, name)) return true;  // reported by the unpacking pass
        if (escapes(name)) {
            engine::log("refused zip entry %s: outside the download directory", name.c_str());
            return false;
        }
        if (reservedName(name)) {
            engine::log("refused zip entry %s: a name the updater keeps for itself", name.c_str());
            return false;
        }
        if (isLinkEntry(info)) {
            engine::log("refused zip entry %s: a link", name.c_str());
            return false;
        }
        if (i + 1 < entries && unz().goToNextFile(zip) != UNZ_OK) return true;
    }
    return true;
}

bool copyEntry(unzFile zip, const std::string& name, const std::string& dest) {
    FILE* out = openForWrite(dest);
    if (out == nullptr) {
        engine::log("can not open destination file %s", dest.c_str());
        return false;
    }
    std::vector<char> buffer(kReadBufferSize);
    bool ok = true;
    for (;;) {
        const int n = unz().readCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            engine::log("can not read zip file %s, error code is %d", name.c_str(), n);
            ok = false;
            break;
        }
        if (n == 0) break;
        if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            engine::log("can not open destination file %s", dest.c_str());
            ok = false;
            break;
        }
    }
    if (std::fclose(out) != 0 && ok) {
        engine::log("can not open destination file %s", dest.c_str());
        ok = false;
    }
    return ok;
}

bool makeEntryDirectories(const std::string& storage, const std::string& name) {
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        const std::string dir = storage + name.substr(0, slash);
        // A link placed in the download directory would lead the files elsewhere.
        if (isLink(dir)) {
            engine::log("can not create directory %s", dir.c_str());
            return false;
        }
        if (isDirectory(dir)) continue;
        if (!makeDirectory(dir)) {
            engine::log("can not create directory %s", dir.c_str());
            return false;
        }
        engine::log("create directory %s", dir.c_str());
    }
    return true;
}

bool unpackEntries(unzFile zip, const std::string& storage, uint64_t entries) {
    if (entries > 0 && unz().goToFirstFile(zip) != UNZ_OK) {
        engine::log("can not read file info");
        return false;
    }
    for (uint64_t i = 0; i < entries; ++i) {
        // The process is ending: the keys stay as they are, as after a kill, and the exit is not held up.
        if (UpdateWorkers::isStopping()) return false;
        unz_file_info64 info{};
        std::string name;
        if (!readEntryInfo(zip, info, name)) {
            engine::log("can not read file info");
            return false;
        }
        if (escapes(name) || reservedName(name) || isLinkEntry(info)) return false;
        if (!makeEntryDirectories(storage, name)) return false;
        if (name.back() != '/') {
            if (unz().openCurrentFile(zip) != UNZ_OK) {
                engine::log("can not open file %s", name.c_str());
                return false;
            }
            const bool copied = copyEntry(zip, name, storage + name);
            // Closing checks the entry's CRC: a damaged entry fails the unpack.
            const int closed = unz().closeCurrentFile(zip);
            if (!copied) return false;
            if (closed != UNZ_OK) {
                engine::log("can not read zip file %s, error code is %d", name.c_str(), closed);
                return false;
            }
        }
        if (i + 1 < entries && unz().goToNextFile(zip) != UNZ_OK) {
            engine::log("can not read next file");
            return false;
        }
    }
    return true;
}

}  // namespace

bool unpackPackage(const std::string& path, const std::string& storage) {
    unzFile zip = minizip() ? minizip()->open64(path.c_str()) : nullptr;
    if (zip == nullptr) {
        engine::log("can not open downloaded zip file %s", path.c_str());
        return false;
    }
    unz_global_info64 global{};
    if (unz().getGlobalInfo64(zip, &global) != UNZ_OK) {
        engine::log("can not read file global info of %s", path.c_str());
        unz().close(zip);
        return false;
    }
    engine::log("start uncompressing");
    if (!archiveStaysInside(zip, global.number_entry)) {
        unz().close(zip);
        return false;
    }
    const bool ok = unpackEntries(zip, storage, global.number_entry);
    unz().close(zip);
    if (ok) engine::log("end uncompressing");
    return ok;
}

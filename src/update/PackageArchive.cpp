#include "update/PackageArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/base/LazyLibrary.h"
#include "engine/base/Log.h"
#include "update/FileHelpers.h"
#include "update/UpdateWorkers.h"

namespace {

constexpr size_t kMaxEntryName = 512;
constexpr size_t kReadBufferSize = 8192;
// Left free after an unpack, for the game's own writes (databases, the key-value store) and the system.
constexpr uint64_t kFreeSpaceReserve = 16u << 20;

namespace fs = std::filesystem;

// Below the storage path: the staged entries under "files/", and the marker written when all of them
// are in the staging.
const std::string kStagingFolder = std::string(kReservedPrefix) + "staging/";
constexpr const char* kStagedFiles = "files/";
constexpr const char* kCompleteMarker = "complete";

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
    decltype(&::unzOpenCurrentFile2) openCurrentFile2;
    decltype(&::unzReadCurrentFile) readCurrentFile;
    decltype(&::unzCloseCurrentFile) closeCurrentFile;
};

// Null when minizip cannot be loaded (logged once). Code holding an open archive uses unz().
const Minizip* minizip() {
    static Minizip m{};
    static const Minizip* const loaded =
        engine::LazyLibrary::bindTable("libminizip.so.1", m,
                                       {{"unzOpen64", &m.open64},
                                        {"unzGetGlobalInfo64", &m.getGlobalInfo64},
                                        {"unzClose", &m.close},
                                        {"unzGoToFirstFile", &m.goToFirstFile},
                                        {"unzGoToNextFile", &m.goToNextFile},
                                        {"unzGetCurrentFileInfo64", &m.getCurrentFileInfo64},
                                        {"unzOpenCurrentFile2", &m.openCurrentFile2},
                                        {"unzReadCurrentFile", &m.readCurrentFile},
                                        {"unzCloseCurrentFile", &m.closeCurrentFile}});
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

uint64_t addCapped(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

uint64_t roundUp(uint64_t size, uint64_t block) {
    return addCapped(size, block - 1) / block * block;
}

// What the entries take on the storage path's file system (their declared sizes in whole blocks)
// must leave the reserve free.
bool entriesFit(const std::string& storage, uint64_t declared, uint64_t available) {
    const uint64_t needed = addCapped(declared, kFreeSpaceReserve);
    if (needed <= available) return true;
    engine::log("not enough space to unpack into %s: %llu bytes needed, %llu free", storage.c_str(),
                static_cast<unsigned long long>(needed), static_cast<unsigned long long>(available));
    return false;
}

// Every entry is checked before anything is written, so a refused archive writes nothing at all.
bool archiveStaysInside(unzFile zip, uint64_t entries, const std::string& storage) {
    struct statvfs fsInfo {};
    if (::statvfs(storage.c_str(), &fsInfo) != 0) {
        engine::log("can not read the free space of %s", storage.c_str());
        return false;
    }
    const uint64_t block = fsInfo.f_frsize > 0 ? fsInfo.f_frsize : 4096;
    uint64_t declared = 0;
    if (unz().goToFirstFile(zip) != UNZ_OK) return entries == 0;
    for (uint64_t i = 0; i < entries; ++i) {
        unz_file_info64 info{};
        std::string name;
        if (!readEntryInfo(zip, info, name)) return true;  // reported by the unpacking pass
        // A directory or an empty file takes a block too.
        declared = addCapped(declared, roundUp(std::max<uint64_t>(info.uncompressed_size, 1), block));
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
        if (i + 1 < entries && unz().goToNextFile(zip) != UNZ_OK) break;
    }
    return entriesFit(storage, declared, static_cast<uint64_t>(fsInfo.f_bavail) * block);
}

// The entry's bytes go to `dest`, inflated here rather than by minizip: minizip stops at the
// declared size without a word and skips the CRC check of an entry that ends short of it. An entry
// must inflate to exactly its declared size and CRC.
class EntryWriter {
public:
    EntryWriter(const std::string& name, const unz_file_info64& info, FILE* out)
        : _name(name), _info(info), _out(out) {}

    bool write(const Bytef* data, size_t size) {
        if (size > _info.uncompressed_size - _written) {
            engine::log("zip entry %s inflates beyond its declared size %llu", _name.c_str(),
                        static_cast<unsigned long long>(_info.uncompressed_size));
            return false;
        }
        _written += size;
        _crc = crc32(_crc, data, static_cast<uInt>(size));
        return std::fwrite(data, 1, size, _out) == size || failedWrite();
    }
    bool complete() const {
        if (_written == _info.uncompressed_size && _crc == _info.crc) return true;
        engine::log("can not read zip file %s, error code is %d", _name.c_str(), UNZ_CRCERROR);
        return false;
    }

private:
    bool failedWrite() const {
        engine::log("can not write zip entry %s", _name.c_str());
        return false;
    }

    const std::string& _name;
    const unz_file_info64& _info;
    FILE* _out;
    uint64_t _written = 0;
    uLong _crc = crc32(0, nullptr, 0);
};

bool inflateEntry(unzFile zip, const std::string& name, int method, EntryWriter& writer) {
    std::vector<Bytef> in(kReadBufferSize), out(kReadBufferSize);
    z_stream z{};
    if (method == Z_DEFLATED && inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    bool ended = method != Z_DEFLATED;
    bool ok = true;
    while (ok) {
        const int n = unz().readCurrentFile(zip, in.data(), static_cast<unsigned>(in.size()));
        if (n < 0) {
            engine::log("can not read zip file %s, error code is %d", name.c_str(), n);
            ok = false;
            break;
        }
        if (n == 0) break;
        if (method != Z_DEFLATED) {
            ok = writer.write(in.data(), static_cast<size_t>(n));
            continue;
        }
        if (ended) continue;  // bytes after the end of the deflate stream are not part of the entry
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(n);
        while (ok) {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_BUF_ERROR) break;  // wants more input
            if (rc != Z_OK && rc != Z_STREAM_END) {
                engine::log("can not read zip file %s, error code is %d", name.c_str(), Z_DATA_ERROR);
                ok = false;
                break;
            }
            ok = writer.write(out.data(), out.size() - z.avail_out);
            ended = rc == Z_STREAM_END;
            if (ended || (z.avail_in == 0 && z.avail_out > 0)) break;
        }
    }
    if (method == Z_DEFLATED) inflateEnd(&z);
    if (ok && !ended) {
        engine::log("can not read zip file %s, error code is %d", name.c_str(), Z_DATA_ERROR);
        ok = false;
    }
    return ok && writer.complete();
}

bool copyEntry(unzFile zip, const std::string& name, const unz_file_info64& info, const std::string& dest) {
    int method = 0;
    if (unz().openCurrentFile2(zip, &method, nullptr, 1) != UNZ_OK ||
        (method != 0 && method != Z_DEFLATED)) {
        engine::log("can not open file %s", name.c_str());
        return false;
    }
    FILE* out = openForWrite(dest);
    if (out == nullptr) {
        engine::log("can not open destination file %s", dest.c_str());
        unz().closeCurrentFile(zip);
        return false;
    }
    EntryWriter writer(name, info, out);
    bool ok = inflateEntry(zip, name, method, writer);
    if (std::fclose(out) != 0 && ok) {
        engine::log("can not write zip entry %s", name.c_str());
        ok = false;
    }
    unz().closeCurrentFile(zip);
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
            if (!copyEntry(zip, name, info, storage + name)) return false;
            testHookKillAt("unpacking");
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
    if (!archiveStaysInside(zip, global.number_entry, storage)) {
        unz().close(zip);
        return false;
    }
    const bool ok = unpackEntries(zip, storage, global.number_entry);
    unz().close(zip);
    if (ok) engine::log("end uncompressing");
    return ok;
}

namespace {

std::string stagingPath(const std::string& storage) {
    return storage + kStagingFolder;
}

// Durable before anything names it: the staged files' data, then the marker, then its folder entry.
bool writeMarker(const std::string& staging, const std::string& version) {
    const int dir = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    bool ok = ::syncfs(dir) == 0;
    const std::string part = staging + kCompleteMarker + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    ok = ok && fd >= 0 && ::write(fd, version.data(), version.size()) == static_cast<ssize_t>(version.size()) &&
         ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    ok = ok && ::rename(part.c_str(), (staging + kCompleteMarker).c_str()) == 0 && ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}

// Moves what `from` holds into `to`, folder by folder; whatever stands in the way of an entry (a file
// where a folder goes, a folder where a file goes, a link) is replaced.
bool moveTree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / it->path().filename();
        const fs::file_status there = fs::symlink_status(target, ec);
        ec.clear();
        if (it->symlink_status(ec).type() == fs::file_type::directory) {
            if (fs::exists(there) && there.type() != fs::file_type::directory) fs::remove(target, ec);
            if (!ec) fs::create_directory(target, ec);
            if (ec || !moveTree(it->path(), target)) break;
            continue;
        }
        if (there.type() == fs::file_type::directory) fs::remove_all(target, ec);
        if (!ec) fs::rename(it->path(), target, ec);
        if (ec) break;
        testHookKillAt("moving");
    }
    if (ec) engine::log("can not move staged update files into %s: %s", to.c_str(), ec.message().c_str());
    return !ec;
}

}  // namespace

bool stagePackage(const std::string& path, const std::string& storage, const std::string& version) {
    removeStaging(storage);
    const std::string staging = stagingPath(storage);
    if (!makeDirectory(staging) || !makeDirectory(staging + kStagedFiles)) {
        engine::log("can not create directory %s", staging.c_str());
        return false;
    }
    if (!unpackPackage(path, staging + kStagedFiles)) {
        removeStaging(storage);
        return false;
    }
    if (!writeMarker(staging, version)) {
        engine::log("can not record the unpacked update in %s", staging.c_str());
        removeStaging(storage);
        return false;
    }
    testHookKillAt("staged");
    return true;
}

std::string stagedVersion(const std::string& storage) {
    std::ifstream in(stagingPath(storage) + kCompleteMarker, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool hasStaging(const std::string& storage) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(stagingPath(storage), ec));
}

bool installStaged(const std::string& storage) {
    const bool moved = moveTree(stagingPath(storage) + kStagedFiles, storage);
    if (moved) testHookKillAt("moved");
    return moved;
}

void removeStaging(const std::string& storage) {
    // The marker first: a kill part way leaves an incomplete staging, which is removed at launch.
    std::error_code ec;
    fs::remove(stagingPath(storage) + kCompleteMarker, ec);
    fs::remove_all(stagingPath(storage), ec);
}

void testHookKillAt(const char* step) {
    static const char* const at = std::getenv("CITADEL_TEST_HOOK_KILL_AT");
    if (at != nullptr && std::strcmp(at, step) == 0) std::raise(SIGKILL);
}

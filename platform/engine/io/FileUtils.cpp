/*
 * Turns relative file names into full paths by trying the search paths in order, and reads,
 * writes, copies and removes whole files. Reads by name go through fullPathForFilename() and its
 * cache, while writes, renames and removals take the path as given and clear that cache
 * afterwards. One mutex guards the roots, the search list and the cache. It is not recursive, so a
 * method holding it may call only helpers that do not lock, such as resolveSearchPath(); file
 * contents are transferred outside it.
 */
#include "engine/io/FileUtils.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/base/Log.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

// stat follows symbolic links, so a link to a regular file counts as one; a path that cannot be
// examined counts as absent.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An unset and an empty variable are treated alike. Without HOME the result is relative to the
// working directory, as in "./.cache/citadel/", so fallback must begin with a slash.
std::string homeRelative(const char* xdgVar, const char* fallback) {
    if (const char* xdg = std::getenv(xdgVar); xdg && *xdg) return std::string(xdg) + "/citadel/";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + fallback;
}

template <typename Container>
bool readWhole(const std::string& path, Container& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    // tellg gives -1 when the end cannot be found; the test below must come before the cast to
    // size_t, which would turn that into a huge length.
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<size_t>(size));
    if (size > 0) in.read(reinterpret_cast<char*>(out.data()), size);
    return static_cast<bool>(in) || in.eof();
}

bool writeWhole(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Buffered data may reach the file only on closing, so the stream is closed before its state
    // decides the result.
    out.close();
    return !out.fail();
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils* instance = new FileUtils;  // used until the very end of the process
    return instance;
}

FileUtils::FileUtils() {
    reset();
}

// Takes the lock itself, so it must not be called with _mutex held. If the working directory
// cannot be read, the root becomes "./".
void FileUtils::reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    _defaultRoot = withSlash(ec ? std::string(".") : cwd.string());
    _writablePath = homeRelative("XDG_DATA_HOME", "/.local/share/citadel/");
    _cachePath = homeRelative("XDG_CACHE_HOME", "/.cache/citadel/");
    _searchPaths = {SearchPath{"", true}};
    _fullPathCache.clear();
}

// An empty path stays empty because "" stands for the default location; a slash added there would
// turn it into the file system root.
std::string FileUtils::withSlash(const std::string& path) {
    if (path.empty() || path.back() == '/') return path;
    return path + "/";
}

// Reads _defaultRoot without locking, so callers hold _mutex. Resolving at each use, not when a
// path is added, lets relative entries follow a later change of the root.
std::string FileUtils::resolveSearchPath(const SearchPath& sp) const {
    if (sp.isDefault) return _defaultRoot;
    return isAbsolutePath(sp.path) ? sp.path : _defaultRoot + sp.path;
}

// Entries are compared by resolved path, not by spelling: with the root "/app/", "res" and
// "/app/res" both become "/app/res/" and count as one.
void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::lock_guard<std::mutex> lock(_mutex);
    SearchPath sp{withSlash(path), false};
    if (sp.path.empty()) sp.isDefault = true;  // "" names the package root itself
    const std::string full = resolveSearchPath(sp);
    auto same = [&](const SearchPath& other) { return resolveSearchPath(other) == full; };
    auto it = std::find_if(_searchPaths.begin(), _searchPaths.end(), same);
    if (it != _searchPaths.end()) {
        // An entry already in the list keeps its place when added at the back, so the order is
        // unchanged and the cache stays valid.
        if (!front) return;
        sp = *it;  // keep the default location's marker when moving it
        _searchPaths.erase(it);
    }
    _searchPaths.insert(front ? _searchPaths.begin() : _searchPaths.end(), sp);
    _fullPathCache.clear();
}

// Keeps the given order and the first of any duplicates. The default location is appended only if
// no entry resolves to it, so a caller can rank it by listing it.
void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(_mutex);
    _searchPaths.clear();
    bool hasDefault = false;
    for (const std::string& p : paths) {
        SearchPath sp{withSlash(p), p.empty()};
        const std::string full = resolveSearchPath(sp);
        if (full == _defaultRoot) {
            // A path spelling out the root is stored as the default marker, so it keeps following
            // the root when that changes later.
            sp = SearchPath{"", true};
            hasDefault = true;
        }
        if (std::none_of(_searchPaths.begin(), _searchPaths.end(),
                         [&](const SearchPath& o) { return resolveSearchPath(o) == full; })) {
            _searchPaths.push_back(sp);
        }
    }
    if (!hasDefault) _searchPaths.push_back(SearchPath{"", true});
    _fullPathCache.clear();
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<std::string> out;
    for (const SearchPath& sp : _searchPaths) out.push_back(resolveSearchPath(sp));
    return out;
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return "";
    // Absolute names return before the lock and the cache, so each call checks the disk.
    if (isAbsolutePath(filename)) return isRegularFile(filename) ? filename : "";
    // Held during the search as well, so the list cannot change between finding a path and caching
    // it.
    std::lock_guard<std::mutex> lock(_mutex);
    // A cached empty string is a remembered miss and is returned as such. A cached hit is not
    // checked against the disk again.
    if (auto it = _fullPathCache.find(filename); it != _fullPathCache.end()) return it->second;
    for (const SearchPath& sp : _searchPaths) {
        const std::string candidate = resolveSearchPath(sp) + filename;
        if (isRegularFile(candidate)) {
            _fullPathCache.emplace(filename, candidate);
            return candidate;
        }
    }
    // Misses are remembered too: layouts ask for the same absent files at every load.
    _fullPathCache.emplace(filename, "");
    return "";
}

bool FileUtils::isFileExist(const std::string& filename) const {
    return !fullPathForFilename(filename).empty();
}

void FileUtils::purgeCachedEntries() {
    forgetCachedEntries();
}

void FileUtils::forgetCachedEntries() const {
    std::lock_guard<std::mutex> lock(_mutex);
    _fullPathCache.clear();
}

// A missing file, an unreadable one and an empty one all give ""; isFileExist() or getFileSize()
// tells a missing file from an empty one.
std::string FileUtils::getStringFromFile(const std::string& filename) const {
    std::string out;
    const std::string full = fullPathForFilename(filename);
    if (full.empty() || !readWhole(full, out)) return "";
    return out;
}

std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& filename) const {
    std::vector<unsigned char> out;
    const std::string full = fullPathForFilename(filename);
    if (full.empty() || !readWhole(full, out)) return {};
    return out;
}

// Sizes the file a read of the same name would open, since both resolve it through
// fullPathForFilename().
long FileUtils::getFileSize(const std::string& filename) const {
    const std::string full = fullPathForFilename(filename);
    struct stat st {};
    if (full.empty() || ::stat(full.c_str(), &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

// What is written, removed or renamed through here may be a file the cache knows as absent or present.
bool FileUtils::writeStringToFile(const std::string& data, const std::string& fullPath) const {
    const bool ok = writeWhole(fullPath, data.data(), data.size());
    // Cleared after the write, since a lookup running during it could otherwise cache the old
    // absence again. This happens on failure too, because a failed write may already have created
    // the file.
    forgetCachedEntries();
    return ok;
}

bool FileUtils::writeDataToFile(const std::vector<unsigned char>& data, const std::string& fullPath) const {
    const bool ok = writeWhole(fullPath, data.data(), data.size());
    forgetCachedEntries();
    return ok;
}

// An absolute path is returned unchecked, which is why isDirectoryExist() tests the result again.
// Relative ones are probed on disk at each call, and neither hits nor misses are cached.
std::string FileUtils::resolveDirectory(const std::string& dirPath) const {
    if (dirPath.empty()) return "";
    if (isAbsolutePath(dirPath)) return dirPath;
    std::lock_guard<std::mutex> lock(_mutex);
    for (const SearchPath& sp : _searchPaths) {
        const std::string candidate = resolveSearchPath(sp) + dirPath;
        if (isDirectory(candidate)) return candidate;
    }
    return "";
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    const std::string full = resolveDirectory(dirPath);
    return !full.empty() && isDirectory(full);
}

bool FileUtils::createDirectory(const std::string& dirPath) const {
    if (dirPath.empty()) return false;
    std::error_code ec;
    fs::create_directories(dirPath, ec);
    // Success means that the directory exists now, so one that was already there counts too; the
    // error code is not needed for that.
    return isDirectory(dirPath);
}

bool FileUtils::removeDirectory(const std::string& dirPath) const {
    if (dirPath.empty() || !isDirectory(dirPath)) return false;
    std::error_code ec;
    fs::remove_all(dirPath, ec);
    // Cleared even when removal stopped half way, as some of the files may already be gone.
    forgetCachedEntries();
    return !ec;
}

bool FileUtils::removeFile(const std::string& path) const {
    const bool ok = !path.empty() && ::remove(path.c_str()) == 0;
    forgetCachedEntries();
    return ok;
}

bool FileUtils::renameFile(const std::string& oldPath, const std::string& newPath) const {
    // On POSIX systems an existing file at newPath is replaced, and a rename between file systems
    // fails.
    const bool ok = ::rename(oldPath.c_str(), newPath.c_str()) == 0;
    forgetCachedEntries();
    return ok;
}

std::string FileUtils::getWritablePath() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _writablePath;
}

// Lookups do not use the writable path, so the cache can stay; files there are found by relative
// name only if a search path covers them.
void FileUtils::setWritablePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _writablePath = withSlash(path);
}

std::string FileUtils::getCachePath() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _cachePath;
}

void FileUtils::setCachePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _cachePath = withSlash(path);
}

std::string FileUtils::getDefaultResourceRootPath() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _defaultRoot;
}

void FileUtils::setDefaultResourceRootPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _defaultRoot = withSlash(path);
    // Relative search paths and the default location resolve against the root, so cached results
    // may name files below the old one.
    _fullPathCache.clear();
}

bool FileUtils::copyAsset(const std::string& assetName, const std::string& destPath) const {
    if (assetName.empty() || destPath.empty() || isAbsolutePath(assetName)) return false;
    // Built from the root directly, not through the search paths, so a file of the same name in an
    // earlier search path is not copied instead. The getter releases the lock before the file work
    // starts.
    const std::string source = getDefaultResourceRootPath() + assetName;
    std::vector<unsigned char> data;
    if (!isRegularFile(source) || !readWhole(source, data)) {
        log("FileUtils: no packaged asset %s", assetName.c_str());
        return false;
    }
    const fs::path parent = fs::path(destPath).parent_path();
    // The result is not tested here: if the folder could not be made, the write below fails and
    // reports it.
    if (!parent.empty()) createDirectory(parent.string());
    const bool ok = writeWhole(destPath, data.data(), data.size());
    forgetCachedEntries();
    return ok;
}

}  // namespace engine

#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// File access by relative name through an ordered list of search paths. The list starts as the
// package assets root (the default location); relative search paths lie below that root. Resolved
// names, and names found nowhere, are cached until purgeCachedEntries(), a change of the list or a
// write through this class (whoever writes below a search path some other way purges the cache).
// Absolute names are always looked up on disk. Directory paths returned end in "/".
class FileUtils {
public:
    static FileUtils* getInstance();

    void addSearchPath(const std::string& path, bool front = false);
    // The default location is appended when the list lacks it.
    void setSearchPaths(const std::vector<std::string>& paths);
    // Full paths, in resolution order.
    std::vector<std::string> getSearchPaths() const;

    // The full path of the first existing file: an absolute name as it stands, a relative one below each
    // search path in order. "" when not found.
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& filename) const;
    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }
    void purgeCachedEntries();

    std::string getStringFromFile(const std::string& filename) const;
    std::vector<unsigned char> getDataFromFile(const std::string& filename) const;
    long getFileSize(const std::string& filename) const;  // -1 when missing
    bool writeStringToFile(const std::string& data, const std::string& fullPath) const;
    bool writeDataToFile(const std::vector<unsigned char>& data, const std::string& fullPath) const;

    // Directories: a relative name is resolved through the search paths.
    bool isDirectoryExist(const std::string& dirPath) const;
    bool createDirectory(const std::string& dirPath) const;  // with its parents
    bool removeDirectory(const std::string& dirPath) const;  // with its content
    bool removeFile(const std::string& path) const;
    bool renameFile(const std::string& oldPath, const std::string& newPath) const;

    std::string getWritablePath() const;
    void setWritablePath(const std::string& path);
    std::string getCachePath() const;
    void setCachePath(const std::string& path);
    std::string getDefaultResourceRootPath() const;
    void setDefaultResourceRootPath(const std::string& path);
    // Copies the packaged asset `assetName` (below the package root) to `destPath`, creating its folder.
    bool copyAsset(const std::string& assetName, const std::string& destPath) const;

    // Fresh state (tests): default paths, no search paths but the default location, empty cache.
    void reset();

private:
    FileUtils();
    struct SearchPath {
        std::string path;  // as given, with a final "/"; empty for the default location
        bool isDefault = false;
    };
    std::string resolveSearchPath(const SearchPath& sp) const;
    void forgetCachedEntries() const;
    std::string resolveDirectory(const std::string& dirPath) const;
    static std::string withSlash(const std::string& path);

    mutable std::mutex _mutex;
    std::vector<SearchPath> _searchPaths;
    mutable std::map<std::string, std::string> _fullPathCache;
    std::string _writablePath;
    std::string _cachePath;
    std::string _defaultRoot;
};

}  // namespace engine

/*
 * Lets a download grow under a temporary name and renames it once its bytes are on disk; the path
 * checks help code that creates files below a folder.
 */
#include "update/FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

FILE* openForWrite(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, "wb");
    if (f == nullptr) ::close(fd);
    return f;
}

std::string partialPath(const std::string& path) {
    return path + ".part";
}

bool putInPlace(FILE* file, const std::string& path) {
    const std::string partial = partialPath(path);
    // The flush hands stdio's buffer to the kernel and the sync takes it to disk; renaming first
    // could leave a truncated file at path after a crash.
    const bool written = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    if (written && closed && std::rename(partial.c_str(), path.c_str()) == 0) return true;
    std::remove(partial.c_str());
    return false;
}

void discardPartial(FILE* file, const std::string& path) {
    std::fclose(file);
    std::remove(partialPath(path).c_str());
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool makeDirectory(const std::string& path) {
    if (path.empty()) return false;
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    // EEXIST also comes for a plain file, hence the second check; a link to a directory passes,
    // since stat follows it.
    return errno == EEXIST && isDirectory(path);
}

bool leavesFolder(const std::string& name) {
    if (!name.empty() && name[0] == '/') return true;
    size_t start = 0;
    // "a/../b" yields "a", then ".." from 2 to 4, and returns true; "a..b" is one component of
    // length 4 and passes.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

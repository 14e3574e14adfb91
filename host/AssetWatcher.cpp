/*
 * Turns the inotify events of a folder tree into a list of changed files that have gone quiet.
 * start opens the descriptor and walks the tree; settled drains the waiting events into _pending
 * and takes out the entries that are old enough. Events carry a bare file name and a watch
 * descriptor, so _folders is needed to rebuild the relative path. Nothing runs in the background:
 * a change is noticed and timed when settled is called, and until start has opened the descriptor
 * settled returns an empty list.
 */
#include "AssetWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "engine/base/Log.h"

namespace fs = std::filesystem;

namespace {

// A finished write or a rename into place marks a file as changed, IN_MODIFY just postpones one
// already marked, and IN_CREATE matters for new folders. IN_ONLYDIR makes the watch fail on
// anything but a folder.
constexpr uint32_t kFolderMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE | IN_ONLYDIR;

bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

AssetWatcher::AssetWatcher(std::string root, std::chrono::milliseconds settle)
    : _root(std::move(root)), _settle(settle) {
    // Relative paths are appended to _root as they are, so the slash must be there; an empty root
    // becomes "/".
    if (_root.empty() || _root.back() != '/') _root += '/';
}

AssetWatcher::~AssetWatcher() {
    if (_fd >= 0) ::close(_fd);
}

// Hidden files cover vim's .name.swp, emacs's .#name, gedit's .goutputstream-*; the rest are backups,
// emacs's #name# and the file vim writes to test a folder.
bool AssetWatcher::isEditorTemporary(const std::string& name) {
    if (name.empty() || name[0] == '.' || name == "4913") return true;
    if (name.size() > 1 && name.front() == '#' && name.back() == '#') return true;
    return endsWith(name, "~") || endsWith(name, ".swp") || endsWith(name, ".swx") || endsWith(name, ".tmp");
}

bool AssetWatcher::start(std::string& error) {
    // IN_NONBLOCK is what ends the loop in readEvents with EAGAIN; without it settled would wait
    // for the next event.
    _fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (_fd < 0) {
        error = std::string("cannot watch the assets folder: ") + std::strerror(errno);
        return false;
    }
    // Files present at the start do not count as changes. A subfolder that fails is logged and
    // skipped, while a root that fails leaves _folders empty, which is the error case here.
    watchTree("", false);
    if (_folders.empty()) {
        error = "cannot watch the assets folder " + _root + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// A folder made while the run goes on may already hold files by the time it is watched: they count as
// changed. Hidden folders (.git) are not watched.
void AssetWatcher::watchTree(const std::string& relativeFolder, bool filesChanged) {
    const std::string full = _root + relativeFolder;
    const int wd = ::inotify_add_watch(_fd, full.c_str(), kFolderMask);
    if (wd < 0) {
        engine::log("citadel: --watch cannot watch %s: %s", full.c_str(), std::strerror(errno));
        return;
    }
    // inotify gives the same descriptor for a folder it already watches, so a folder renamed
    // inside the tree gets its new path here in place of the old one.
    _folders[wd] = relativeFolder;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(full, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(ec)) {
            if (name[0] != '.') watchTree(relativeFolder + name + "/", filesChanged);
        } else if (filesChanged && !isEditorTemporary(name)) {
            changed(relativeFolder + name);
        }
    }
}

void AssetWatcher::changed(const std::string& relative) {
    // Overwriting the time restarts the wait for a file that is already pending.
    _pending[relative] = Clock::now();
}

void AssetWatcher::readEvents() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(_fd, buffer, sizeof buffer);
        if (n <= 0) return;  // EAGAIN: nothing more now
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The name's padded length is part of the record. Stepping on before the checks lets
            // each continue below go to the next record.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // An overflow event belongs to no watch, so it has to be handled before the folder
            // lookup.
            if (event->mask & IN_Q_OVERFLOW) {
                engine::log("citadel: --watch missed changes (too many at once); save the file again");
                continue;
            }
            // Sent when a watch has ended, for instance because its folder was deleted; the
            // descriptor no longer stands for a folder.
            if (event->mask & IN_IGNORED) {
                _folders.erase(event->wd);
                continue;
            }
            auto folder = _folders.find(event->wd);
            if (folder == _folders.end() || event->len == 0) continue;
            const std::string name = event->name;
            const std::string relative = folder->second + name;
            if (event->mask & IN_ISDIR) {
                if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && name[0] != '.')
                    watchTree(relative + "/", true);
                continue;
            }
            if (isEditorTemporary(name)) continue;
            if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
                changed(relative);
            } else if ((event->mask & IN_MODIFY) && _pending.count(relative)) {
                changed(relative);  // still being written: it has not settled
            }
        }
    }
}

std::vector<std::string> AssetWatcher::settled() {
    if (_fd < 0) return {};
    readEvents();
    std::vector<std::string> files;
    const auto now = Clock::now();
    for (auto it = _pending.begin(); it != _pending.end();) {
        // With a settle of 100 ms, a file closed at 0 ms and seen modified at 60 ms is handed out
        // by the first call at 160 ms or later.
        if (now - it->second >= _settle) {
            files.push_back(it->first);
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    return files;
}

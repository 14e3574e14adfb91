#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

// --watch: the files of the assets folder that changed (inotify, every subfolder, including ones made
// later), each handed out once it has settled: no change for `settle` of wall time, so an editor's
// write, or its temporary file renamed over the old one, is taken as one change. Editors' own
// temporary files (*.swp, *~, .#*, ...) are never handed out.
class AssetWatcher {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kSettle{100};

    explicit AssetWatcher(std::string root, std::chrono::milliseconds settle = kSettle);
    ~AssetWatcher();
    AssetWatcher(const AssetWatcher&) = delete;
    AssetWatcher& operator=(const AssetWatcher&) = delete;

    // False with the reason when the folder cannot be watched.
    bool start(std::string& error);

    // Never waits: the files (relative to the root, sorted) whose last change is at least `settle` old.
    std::vector<std::string> settled();

    static bool isEditorTemporary(const std::string& fileName);

private:
    void readEvents();
    void watchTree(const std::string& relativeFolder, bool filesChanged);
    void changed(const std::string& relative);

    std::string _root;  // ends in "/"
    std::chrono::milliseconds _settle;
    int _fd = -1;
    std::map<int, std::string> _folders;  // watch descriptor -> folder relative to the root ("" or "a/b/")
    std::map<std::string, Clock::time_point> _pending;
};

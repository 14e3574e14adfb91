#pragma once

#include <functional>
#include <string>
#include <vector>

#include "AssetWatcher.h"

// --watch: at the start of a frame, every file of the assets folder that has settled since is taken
// in, and each logs "citadel: reloaded FILE" (FILE relative to the assets folder):
// data tables and the string table as an update reloads them (no upgrade event); images in place in
// the texture cache, atlases read again (panels on screen that use one are shown again); shaders
// through the shader cache's reload; scripts run again (their modules required afresh, the old code
// kept on an error); layouts by showing again, with their last bag, the panels on screen that use
// them. That order lets a panel shown again see the new strings, pixels and code of the same save.
class LiveReload {
public:
    // `failed` hears each reload that failed for a reason other than a script error (a script's
    // failure is its own script error).
    LiveReload(const std::string& assets, std::function<void()> failed);

    bool start(std::string& error) { return _watcher.start(error); }
    void atFrameStart();

    // Takes in the changes of these files (relative to the assets folder) now.
    void reload(std::vector<std::string> files);

private:
    enum class Kind { Table, LaunchOnly, Image, Atlas, Shader, Script, Layout, Other };
    static Kind kindOf(const std::string& file);
    // True when the change was taken in.
    bool reloadOne(Kind kind, const std::string& file, const std::string& full);

    std::string _assets;
    AssetWatcher _watcher;
    std::function<void()> _failed;
};

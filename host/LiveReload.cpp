/*
 * Applies edits of asset files to the running game, a batch at a time at the start of a frame.
 * Files the watcher reports as settled are sorted by kind, and each is handed to the cache,
 * manager or script engine that holds its old content. Where panels were built from an atlas or a
 * layout, the scene manager shows them again, picked by comparing resolved full paths. Each
 * outcome is logged, and a failure in one file does not stop the ones after it.
 */
#include "LiveReload.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <utility>

#include "engine/assets/GLProgram.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/lua/LuaEngine.h"
#include "scene/SceneManager.h"
#include "scene/WidgetController.h"
#include "ui/ShaderManager.h"
#include "update/UpgradeManager.h"

namespace {

// A text shorter than the prefix compares unequal, so no length check is needed here.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    // The size check comes first because the subtraction is unsigned: a shorter text would wrap it
    // to a huge position and make compare throw.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Controllers may name a file by a short name, so both sides are compared as full paths. An empty
// name matches nothing and is not looked up.
bool resolvesTo(const std::string& name, const std::string& full) {
    return !name.empty() && engine::FileUtils::getInstance()->fullPathForFilename(name) == full;
}

// A layout caught broken (half-saved, a typo) leaves the panels on screen as they are.
bool readsAsLayout(const std::string& full) {
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile(full);
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        engine::log("citadel: %s is not JSON: %s (offset %zu)", full.c_str(),
                    doc.HasParseError() ? rapidjson::GetParseError_En(doc.GetParseError()) : "not an object",
                    doc.HasParseError() ? doc.GetErrorOffset() : 0);
        return false;
    }
    return true;
}

}  // namespace

LiveReload::LiveReload(const std::string& assets, std::function<void()> failed)
    : _assets(assets), _watcher(assets), _failed(std::move(failed)) {
    // Watched files are relative, so the folder needs its slash before `_assets + file` makes a
    // path.
    if (_assets.empty() || _assets.back() != '/') _assets += '/';
}

void LiveReload::atFrameStart() {
    std::vector<std::string> files = _watcher.settled();
    if (!files.empty()) reload(std::move(files));
}

// `file` is relative to the assets folder. The launch-only names are tested first, since
// data/Alarm.xml would otherwise pass as a table.
LiveReload::Kind LiveReload::kindOf(const std::string& file) {
    if (file == "data/Alarm.xml" || file == "config/System.xml" || file == "config/preload.txt")
        return Kind::LaunchOnly;
    if ((startsWith(file, "data/") && endsWith(file, ".xml")) || file == "publish/widgets.xml")
        return Kind::Table;
    if (endsWith(file, ".png") || endsWith(file, ".jpg") || endsWith(file, ".jpeg")) return Kind::Image;
    if (endsWith(file, ".plist")) return Kind::Atlas;
    if (startsWith(file, "shader/") && (endsWith(file, ".vert") || endsWith(file, ".frag")))
        return Kind::Shader;
    if (endsWith(file, ".lua")) return Kind::Script;
    if (endsWith(file, ".ExportJson")) return Kind::Layout;
    return Kind::Other;
}

void LiveReload::reload(std::vector<std::string> files) {
    // A new or removed file may change what a name resolves to.
    engine::FileUtils::getInstance()->purgeCachedEntries();
    // Kinds reload in the order their enumerators are declared, so reordering the enum reorders
    // the reloads. Files of one kind keep the watcher's order.
    std::stable_sort(files.begin(), files.end(),
                     [](const std::string& a, const std::string& b) { return kindOf(a) < kindOf(b); });
    for (const std::string& file : files) {
        const Kind kind = kindOf(file);
        if (kind == Kind::Other) continue;
        if (kind == Kind::LaunchOnly) {
            engine::log("citadel: %s is read only at launch: start again to use the change", file.c_str());
            continue;
        }
        if (reloadOne(kind, file, _assets + file)) {
            engine::log("citadel: reloaded %s", file.c_str());
        } else {
            // Tables are emptied before they load, as after an update.
            engine::log(
                "citadel: reload of %s failed; %s", file.c_str(),
                kind == Kind::Table ? "the table holds what it read before the fault" : "the old one stays");
            // A script failure is logged but does not reach the callback, which may also be empty.
            if (kind != Kind::Script && _failed) _failed();
        }
    }
}

// True also when nothing loaded uses the file, so there was nothing to replace.
bool LiveReload::reloadOne(Kind kind, const std::string& file, const std::string& full) {
    switch (kind) {
        case Kind::Table: {
            // The reload returns no result here, so failure is read from the log lines captured
            // meanwhile. A line must also name this file: another table's fault does not count
            // against it.
            engine::LogCapture capture;
            UpgradeManager::getInstance()->reload();
            // A table that does not load logs "DBManager::load : ..." with its file.
            for (const std::string& line : capture.lines())
                if (startsWith(line, "DBManager::load :") && line.find(file) != std::string::npos)
                    return false;
            return true;
        }
        case Kind::Image:
            // Not cached: the next load reads the new file anyway.
            return engine::TextureCache::getInstance()->reloadTexture(full) ||
                   !engine::TextureCache::getInstance()->getTextureForKey(full);
        case Kind::Atlas: {
            auto* frames = engine::SpriteFrameCache::getInstance();
            if (!frames->isSpriteFramesWithFileLoaded(full)) return true;
            if (!frames->reloadSpriteFramesWithFile(full)) return false;
            // The frames are replaced first, so the panels shown again pick up the new ones.
            SceneManager::getInstance()->reshowPanels([&full](const WidgetController& c) {
                const auto& sheets = c.getTextureFiles();
                return std::any_of(sheets.begin(), sheets.end(),
                                   [&full](const std::string& sheet) { return resolvesTo(sheet, full); });
            });
            return true;
        }
        case Kind::Shader: {
            // Skips the 7 characters of "shader/" and drops the extension: "shader/blur.frag" has
            // its dot at 11, so 4 characters are taken, "blur".
            const std::string base = file.substr(7, file.rfind('.') - 7);
            auto* shaders = ShaderManager::getInstance();
            engine::GLProgram* program = shaders->findProgram(base);
            if (!program) return true;
            // A source caught empty (half-saved) leaves the program as it was.
            auto* files = engine::FileUtils::getInstance();
            // Both halves are checked whichever one changed, because the program is rebuilt from
            // the pair.
            for (const char* kind : {".vert", ".frag"})
                if (files->getStringFromFile("shader/" + base + kind).empty()) return false;
            shaders->reloadProgram(base.c_str(), program);
            return program->isUsable();
        }
        case Kind::Script: {
            auto* scenes = SceneManager::getInstance();
            // Taken before the rerun, so the hand-over can tell the controllers this script
            // replaces from earlier ones. The hand-over runs even if the script failed, as it may
            // have replaced some before its fault.
            const size_t mark = scenes->replacedWidgetControllers();
            const auto rerun = engine::LuaEngine::getInstance()->getLuaStack()->rerunScriptFile(full);
            scenes->handOverReplacedPanels(mark);
            return rerun != engine::LuaStack::Rerun::Failed;
        }
        case Kind::Layout:
            if (!readsAsLayout(full)) return false;
            SceneManager::getInstance()->reshowPanels(
                [&full](const WidgetController& c) { return resolvesTo(c.getLayoutFile(), full); });
            return true;
        case Kind::LaunchOnly:
        case Kind::Other:
            // Not reached from reload(), which skips both kinds beforehand.
            break;
    }
    return true;
}

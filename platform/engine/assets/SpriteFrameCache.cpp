/*
 * Loads sprite atlases from property lists and hands out their frames by name. loadFile does the
 * work for the public load methods: it checks the file, parses every entry into a ParsedFrame,
 * settles the texture and only then changes the cache. Two maps are kept: _frames holds one
 * reference per name, while _loadedFiles records which frame each file put under which name,
 * without a reference. Reloading and removing by file compare the two, so a name that has since
 * been given another frame is left alone.
 */
#include "engine/assets/SpriteFrameCache.h"

#include <cmath>
#include <optional>

#include "engine/assets/Plist.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/assets/Texture2D.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/base/Strict.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {

// Holds one atlas entry as plain values until the whole file has proved readable, so no
// SpriteFrame is made for a file that is then rejected.
struct ParsedFrame {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
    std::vector<std::string> aliases;
};

// Optional keys may be absent; present ones must have the right form.
bool readNumber(const PlistValue& d, const char* key, float& out, bool required) {
    const PlistValue* v = d.find(key);
    if (!v) return !required;
    return v->asFloat(out);
}

// An absent optional key leaves `out` as the caller set it, so callers store their default before
// the call.
template <typename T, typename Parse>
bool readGeometry(const PlistValue& d, const char* key, T& out, bool required, Parse parse) {
    const PlistValue* v = d.find(key);
    if (!v) return !required;
    return v->type == PlistValue::Type::STRING && parse(v->text, out);
}

bool readBool(const PlistValue& d, const char* key, bool& out) {
    const PlistValue* v = d.find(key);
    return !v || v->asBool(out);
}

// Format 0 keeps each number under its own key. An original width of -32 is read as 32, and with
// no such key the frame's own width is used.
bool parseFormat0(const PlistValue& d, ParsedFrame& f) {
    float x = 0, y = 0, w = 0, h = 0, ox = 0, oy = 0, ow = 0, oh = 0;
    if (!readNumber(d, "x", x, true) || !readNumber(d, "y", y, true) || !readNumber(d, "width", w, true) ||
        !readNumber(d, "height", h, true) || !readNumber(d, "offsetX", ox, false) ||
        !readNumber(d, "offsetY", oy, false) || !readNumber(d, "originalWidth", ow, false) ||
        !readNumber(d, "originalHeight", oh, false))
        return false;
    f.rect = Rect(x, y, w, h);
    f.offset = Vec2(ox, oy);
    // Old exporters wrote the original size signed; absent means untrimmed.
    f.originalSize =
        Size(d.find("originalWidth") ? std::fabs(ow) : w, d.find("originalHeight") ? std::fabs(oh) : h);
    return true;
}

bool parseFormat12(const PlistValue& d, int format, ParsedFrame& f) {
    // The negative size marks "not given"; parseFrame swaps it for the frame's size when no source
    // size is read.
    f.originalSize = Size(-1, -1);
    if (!readGeometry(d, "frame", f.rect, true, parsePlistRect) ||
        !readGeometry(d, "offset", f.offset, false, parsePlistPoint) ||
        !readGeometry(d, "sourceSize", f.originalSize, false, parsePlistSize))
        return false;
    // Only format 2 reads the rotation; a format 1 frame stays unrotated even if the key is
    // present.
    if (format == 2 && !readBool(d, "rotated", f.rotated)) return false;
    return true;
}

bool parseFormat3(const PlistValue& d, ParsedFrame& f) {
    f.originalSize = Size(-1, -1);
    if (!readGeometry(d, "textureRect", f.rect, true, parsePlistRect) ||
        !readGeometry(d, "spriteOffset", f.offset, false, parsePlistPoint) ||
        !readGeometry(d, "spriteSourceSize", f.originalSize, false, parsePlistSize) ||
        !readBool(d, "textureRotated", f.rotated))
        return false;
    if (const PlistValue* aliases = d.find("aliases")) {
        // A wrong type in the alias list fails the frame, and with it the whole file.
        if (aliases->type != PlistValue::Type::ARRAY) return false;
        for (const auto& a : aliases->array) {
            if (a.type != PlistValue::Type::STRING) return false;
            f.aliases.push_back(a.text);
        }
    }
    return true;
}

bool parseFrame(const PlistValue& d, int format, ParsedFrame& f) {
    if (!d.isDict()) return false;
    bool ok = false;
    switch (format) {
        case 0:
            ok = parseFormat0(d, f);
            break;
        case 1:
        case 2:
            ok = parseFormat12(d, format, f);
            break;
        case 3:
            ok = parseFormat3(d, f);
            break;
        default:
            return false;
    }
    if (!ok || f.rect.size.width < 0 || f.rect.size.height < 0) return false;
    // One negative side is enough to replace both: with a 20 by 10 frame, an original size of (-1,
    // -1) becomes 20 by 10. This must follow the rect check, which guarantees a usable size to
    // copy.
    if (f.originalSize.width < 0 || f.originalSize.height < 0) f.originalSize = f.rect.size;
    return true;
}

// Keeps the slash, so a file name can be appended directly: "ui/hero.plist" gives "ui/", and
// "hero.plist" gives "".
std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withPngExtension(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory: "ui.v2/hero" becomes "ui.v2/hero.png",
    // while "ui/hero.plist" becomes "ui/hero.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".png";
    return path.substr(0, dot) + ".png";
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    static SpriteFrameCache* instance = new SpriteFrameCache;
    return instance;
}

// Keying by full path lets different spellings of one file share a record. A name that does not
// resolve is its own key.
std::string SpriteFrameCache::fileKey(const std::string& plist) const {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    return full.empty() ? plist : full;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    return loadFile(plist, "", nullptr);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    return loadFile(plist, textureFile, nullptr);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    return loadFile(plist, "", texture);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return _loadedFiles.count(fileKey(plist)) != 0;
}

bool SpriteFrameCache::reloadSpriteFramesWithFile(const std::string& plist) {
    auto file = _loadedFiles.find(fileKey(plist));
    if (file == _loadedFiles.end()) return false;
    // The key is copied because the erase below destroys the string inside the map entry.
    const std::string key = file->first;
    auto old = std::move(file->second);
    // The record has to go before loading, since loadFile returns at once for a file that is
    // already recorded.
    _loadedFiles.erase(file);
    if (!loadFile(plist, "", nullptr)) {
        // loadFile fails only before it changes the cache, so putting the record back restores the
        // earlier state in full.
        _loadedFiles[key] = std::move(old);
        return false;
    }
    const auto& fresh = _loadedFiles[key];
    // If the old file had "a" and "b" and the new one has only "a", then "b" is removed, unless
    // another frame has taken that name meanwhile.
    for (const auto& [name, frame] : old) {
        auto it = _frames.find(name);
        if (!fresh.count(name) && it != _frames.end() && it->second == frame) removeSpriteFrameByName(name);
    }
    return true;
}

bool SpriteFrameCache::loadFile(const std::string& plist, const std::string& textureFile,
                                Texture2D* texture) {
    const std::string key = fileKey(plist);
    // A repeated load succeeds without looking at the texture arguments, so a different image
    // passed the second time has no effect.
    if (_loadedFiles.count(key)) return true;
    auto* files = FileUtils::getInstance();
    if (plist.empty() || !files->isFileExist(plist)) {
        log("SpriteFrameCache: %s not found", plist.c_str());
        return false;
    }
    PlistValue root;
    const PlistValue* frames = nullptr;
    // findDict runs only once parsing has succeeded. `frames` points into `root`, which must stay
    // alive and unchanged while the entries are read.
    if (!parsePlist(files->getStringFromFile(plist), root) || !(frames = root.findDict("frames"))) {
        log("SpriteFrameCache: %s is not a sprite atlas", plist.c_str());
        return false;
    }
    int format = 0;
    std::string imageName;
    if (const PlistValue* meta = root.findDict("metadata")) {
        const PlistValue* f = meta->find("format");
        // A missing format counts as 0; one that is present but not an integer becomes -1 and is
        // refused below.
        if (f && !f->asInt(format)) format = -1;
        if (const PlistValue* t = meta->find("textureFileName"); t && t->type == PlistValue::Type::STRING)
            imageName = t->text;
    }
    if (format < 0 || format > 3) {
        log("SpriteFrameCache: %s has an unsupported format", plist.c_str());
        return false;
    }

    // Parse every frame before touching the cache, so a bad entry leaves it as it was.
    std::vector<std::pair<std::string, ParsedFrame>> parsed;
    for (const auto& [name, dict] : frames->dict) {
        ParsedFrame f;
        if (!parseFrame(dict, format, f)) {
            log("SpriteFrameCache: %s has a malformed frame %s", plist.c_str(), name.c_str());
            return false;
        }
        parsed.emplace_back(name, std::move(f));
    }

    // A texture from the caller skips the image lookup. Otherwise an explicit file name is used as
    // given, then the atlas's own name beside the plist: "ui/hero.plist" naming "hero_0.png" loads
    // "ui/hero_0.png". With neither, "ui/hero.png" is tried.
    if (!texture) {
        std::string image = textureFile;
        if (image.empty())
            image = imageName.empty() ? withPngExtension(plist) : directoryOf(plist) + imageName;
        texture = TextureCache::getInstance()->addImage(image);
        if (!texture) {
            log("SpriteFrameCache: texture %s of %s could not be loaded", image.c_str(), plist.c_str());
            return false;
        }
    }

    // Nothing below returns false, so the record is created only for a file that loads completely.
    auto& owned = _loadedFiles[key];
    for (const auto& [name, f] : parsed) {
        SpriteFrame* frame =
            SpriteFrame::createWithTexture(texture, f.rect, f.rotated, f.offset, f.originalSize);
        replaceFrame(name, frame);
        owned[name] = frame;
        // An alias shares the same SpriteFrame object, and each name takes its own reference: a
        // frame with two aliases is retained three times.
        for (const auto& alias : f.aliases) {
            replaceFrame(alias, frame);
            owned[alias] = frame;
        }
    }
    return true;
}

void SpriteFrameCache::replaceFrame(const std::string& name, SpriteFrame* frame) {
    // Retaining first keeps the frame alive when it is already in the slot and the release would
    // drop its last reference. A new name starts with a null slot, so there is nothing to release.
    frame->retain();
    auto& slot = _frames[name];
    if (slot) slot->release();
    slot = frame;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (frame && !name.empty()) replaceFrame(name, frame);
}

// The returned frame still belongs to the cache; a caller that keeps it beyond its removal must
// retain it.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = _frames.find(name);
    if (it != _frames.end()) return it->second;
    strict::missing("frame", name);
    return nullptr;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto it = _frames.find(name);
    if (it == _frames.end()) return;
    it->second->release();
    _frames.erase(it);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto file = _loadedFiles.find(fileKey(plist));
    // The name as given is tried as well, in case the record is stored under it and not under the
    // resolved path.
    if (file == _loadedFiles.end()) file = _loadedFiles.find(plist);
    if (file == _loadedFiles.end()) return;
    for (const auto& [name, frame] : file->second) {
        auto it = _frames.find(name);
        // The recorded pointer is only compared, never followed, because _loadedFiles holds no
        // reference to the frame.
        if (it != _frames.end() && it->second == frame) removeSpriteFrameByName(name);
    }
    _loadedFiles.erase(file);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    for (auto it = _frames.begin(); it != _frames.end();) {
        if (it->second->getTexture() == texture) {
            it->second->release();
            // erase returns the next entry, so the loop advances by itself only when nothing was
            // removed.
            it = _frames.erase(it);
        } else {
            ++it;
        }
    }
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    // A frame under several names (aliases) is held once per name.
    std::map<SpriteFrame*, unsigned> holds;
    for (const auto& entry : _frames) ++holds[entry.second];
    for (auto it = _frames.begin(); it != _frames.end();) {
        if (it->second->getReferenceCount() == holds[it->second]) {
            it->second->release();
            it = _frames.erase(it);
        } else {
            ++it;
        }
    }
}

// Clearing the file records too lets the same atlases be loaded again; otherwise loadFile would
// take them as already present. Frames retained elsewhere live on outside the cache.
void SpriteFrameCache::removeSpriteFrames() {
    for (auto& entry : _frames) entry.second->release();
    _frames.clear();
    _loadedFiles.clear();
}

}  // namespace engine

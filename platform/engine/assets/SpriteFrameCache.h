#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class SpriteFrame;
class Texture2D;
struct PlistValue;

// Sprite frames by name, loaded from property-list atlases (formats 0 to 3). A file loads all of its
// frames or, when anything in it is malformed, none.
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();

    // The image is the atlas's "textureFileName" beside the plist, else the plist's name with ".png".
    // Loading a file that is already loaded does nothing. False (with a log line) when nothing was loaded.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    // Live reload: a loaded atlas is read again (its image is the one the atlas names); its frames
    // replace the old ones and names it no longer has go. False, with the old frames kept, when it is
    // not loaded or no longer reads.
    bool reloadSpriteFramesWithFile(const std::string& plist);

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null when there is no such frame.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames this file loaded (those since replaced by another file's frame stay).
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromTexture(Texture2D* texture);
    // Frames that only the cache references.
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();

    size_t getSpriteFrameCount() const { return _frames.size(); }

private:
    SpriteFrameCache() = default;
    std::string fileKey(const std::string& plist) const;
    bool loadFile(const std::string& plist, const std::string& textureFile, Texture2D* texture);
    void replaceFrame(const std::string& name, SpriteFrame* frame);

    std::map<std::string, SpriteFrame*> _frames;  // retained
    // Which frames each loaded file put into the cache (by resolved path).
    std::map<std::string, std::map<std::string, SpriteFrame*>> _loadedFiles;
};

}  // namespace engine

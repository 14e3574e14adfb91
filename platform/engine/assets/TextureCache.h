#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Texture2D;

// Textures by full path. The cache holds one reference to each; a texture whose only reference is the
// cache's is unused.
class TextureCache {
public:
    static TextureCache* getInstance();

    // Loads (or returns the cached) texture of an image found through the search paths; null and a log
    // line when the file is missing or not an image.
    Texture2D* addImage(const std::string& path);
    // Caches an already-made texture under `key` (replacing what was there).
    void addTexture(Texture2D* texture, const std::string& key);
    // `key` may be the name given to addImage or the full path.
    Texture2D* getTextureForKey(const std::string& key) const;
    bool hasTexture(const std::string& key) const { return getTextureForKey(key) != nullptr; }

    // Live reload: the cached texture of this full path reads its file again in place, so every sprite
    // and frame holding it shows the new pixels. False when none is cached or the file no longer reads
    // as an image (the texture then keeps its old pixels).
    bool reloadTexture(const std::string& fullPath);

    void removeUnusedTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();

    size_t getTextureCount() const { return _textures.size(); }
    std::vector<std::string> getKeys() const;
    // One line per texture and a total, for diagnostics.
    std::string getCachedTextureInfo() const;

private:
    TextureCache() = default;
    std::string resolveKey(const std::string& key) const;

    std::map<std::string, Texture2D*> _textures;  // full path -> retained texture
};

}  // namespace engine

/*
 * Maps full paths, or keys chosen by the caller, to textures and owns one reference per entry.
 * Insertions retain and removals release, and the two must stay paired in every method that
 * changes the map. Loading resolves a name to a full path first, so different names of one file
 * share a texture. Lookups try the key as given before asking FileUtils.
 */
#include "engine/assets/TextureCache.h"

#include <cstdio>

#include "engine/assets/Texture2D.h"
#include "engine/base/Log.h"
#include "engine/base/Strict.h"
#include "engine/io/FileUtils.h"

namespace engine {

TextureCache* TextureCache::getInstance() {
    static TextureCache* instance = new TextureCache;
    return instance;
}

// A key already cached is returned untouched, which lets addImage find textures that addTexture
// stored under names that are not files.
std::string TextureCache::resolveKey(const std::string& key) const {
    if (key.empty()) return key;
    if (_textures.count(key)) return key;
    return FileUtils::getInstance()->fullPathForFilename(key);
}

Texture2D* TextureCache::addImage(const std::string& path) {
    if (path.empty()) return nullptr;
    const std::string fullPath = resolveKey(path);
    if (fullPath.empty()) {
        log("TextureCache: image %s not found", path.c_str());
        strict::missing("image", path);
        return nullptr;
    }
    if (auto it = _textures.find(fullPath); it != _textures.end()) return it->second;
    Texture2D* texture = Texture2D::create();
    // A failure caches nothing, so the next addImage of this path tries the file again.
    if (!texture->initWithImageFile(fullPath)) return nullptr;
    texture->retain();
    _textures[fullPath] = texture;
    return texture;
}

void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (!texture || key.empty()) return;
    // Retained before the old one is released: when the same texture is put back under its key,
    // the other order could drop its last reference and destroy it.
    texture->retain();
    auto& slot = _textures[key];
    if (slot) slot->release();
    slot = texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = _textures.find(key);
    if (it == _textures.end() && !key.empty())
        it = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    return it == _textures.end() ? nullptr : it->second;
}

// Matches the stored key exactly, without the search paths. The object is refilled, not replaced,
// so its holders' pointers stay valid.
bool TextureCache::reloadTexture(const std::string& fullPath) {
    auto it = _textures.find(fullPath);
    if (it == _textures.end()) return false;
    // A file that is not a PNG leaves the texture as it was (size and pixels).
    return it->second->initWithImageFile(fullPath);
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second->getReferenceCount() == 1) {
            log("TextureCache: removing unused texture %s", it->first.c_str());
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

// One texture may sit under several keys, each entry with its own reference, so the loop goes on
// after a match.
void TextureCache::removeTexture(Texture2D* texture) {
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second == texture) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = _textures.find(key);
    if (it == _textures.end() && !key.empty())
        it = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    if (it == _textures.end()) return;
    it->second->release();
    _textures.erase(it);
}

void TextureCache::removeAllTextures() {
    for (auto& [key, texture] : _textures) texture->release();
    _textures.clear();
}

std::vector<std::string> TextureCache::getKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : _textures) keys.push_back(entry.first);
    return keys;
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string info;
    size_t total = 0;
    char line[512];
    for (const auto& [key, t] : _textures) {
        // The count leaves out the cache's own reference. Sizes round down per line, but the total
        // sums bytes first: two 16x24 RGBA8888 textures of 1536 bytes show 1 KB each and 3 KB
        // together.
        std::snprintf(line, sizeof line, "\"%s\" rc=%u %dx%d @ %u bpp => %zu KB\n", key.c_str(),
                      t->getReferenceCount() - 1, t->getPixelsWide(), t->getPixelsHigh(),
                      t->getBitsPerPixel(), t->getMemoryBytes() / 1024);
        info += line;
        total += t->getMemoryBytes();
    }
    std::snprintf(line, sizeof line, "TextureCache: %zu textures, %zu KB", _textures.size(), total / 1024);
    return info + line;
}

}  // namespace engine

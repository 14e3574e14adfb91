/*
 * Creates and copies sprite frames and manages the one texture reference each may hold. Frames
 * made from a file name start without a texture and load it in getTexture(); the others receive it
 * at once. Both ways go through setTexture(), which keeps the reference count balanced.
 */
#include "engine/assets/SpriteFrame.h"

#include "engine/assets/Texture2D.h"
#include "engine/assets/TextureCache.h"

namespace engine {

// Describes an untrimmed frame: not rotated, no offset, and an original size equal to the
// rectangle's.
SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    return create(filename, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    auto* frame = new SpriteFrame;
    frame->_textureFilename = filename;
    frame->_rect = rect;
    frame->_rotated = rotated;
    frame->_offset = offset;
    frame->_originalSize = originalSize;
    return autoreleased(frame);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWithTexture(texture, rect, false, Vec2::ZERO, rect.size);
}

// With a null texture the file name is empty too, so getTexture() has nothing to load and returns
// null.
SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                            const Vec2& offset, const Size& originalSize) {
    SpriteFrame* frame =
        create(texture ? texture->getPath() : std::string(), rect, rotated, offset, originalSize);
    frame->setTexture(texture);
    return frame;
}

SpriteFrame::~SpriteFrame() {
    if (_texture) _texture->release();
}

// The copy shares the texture and takes its own reference. If nothing is loaded yet, it keeps the
// file name and loads on its own first use.
SpriteFrame* SpriteFrame::clone() const {
    SpriteFrame* copy = create(_textureFilename, _rect, _rotated, _offset, _originalSize);
    copy->setTexture(_texture);
    return copy;
}

// A failed load leaves the texture null, so the next call tries again.
Texture2D* SpriteFrame::getTexture() {
    if (!_texture && !_textureFilename.empty())
        setTexture(TextureCache::getInstance()->addImage(_textureFilename));
    return _texture;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    // The new texture is retained before the old one is released, since dropping the old one could
    // otherwise take the new one with it.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

}  // namespace engine

/*
 * Turns a rectangle of a texture into a four-cornered quad and hands it to the renderer. The
 * factories lead to the init methods, and these, like frame changes and flips, go through the
 * three-argument setTextureRect, which updates content size, texture coordinates, trim offset and
 * vertices together. Coordinates are fractions of the texture that getCoordsTexture picks, so
 * setBatchNode recomputes them. The quad stays in the sprite's own space until draw applies the
 * transform.
 */
#include "engine/nodes/Sprite.h"

#include <utility>

#include "engine/assets/SpriteFrame.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/Texture2D.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/nodes/SpriteBatchNode.h"
#include "engine/render/Renderer.h"

namespace engine {

Sprite* Sprite::create() {
    return initialized(new Sprite, &Sprite::initWithTexture, nullptr, Rect::ZERO, false);
}

Sprite* Sprite::create(const std::string& filename) {
    return initialized(new Sprite, &Sprite::initWithFile, filename);
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    return texture ? createWithTexture(texture, rect) : nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    if (!texture) return nullptr;
    return createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!texture) return nullptr;
    return initialized(new Sprite, &Sprite::initWithTexture, texture, rect, rotated);
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return nullptr;
    return initialized(new Sprite, &Sprite::initWithSpriteFrame, frame);
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) log("Sprite: sprite frame %s not found", frameName.c_str());
    return createWithSpriteFrame(frame);
}

Sprite::~Sprite() {
    if (_texture) _texture->release();
}

std::string Sprite::getDescription() const {
    return "<Sprite | Tag = " + std::to_string(_tag) + ">";
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    _flippedX = _flippedY = false;
    // Cleared before setTextureRect reads it; with rect.size also passed as the untrimmed size,
    // the offset position comes out as zero.
    _unflippedOffsetPositionFromCenter = Vec2::ZERO;
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return false;
    // Resets anchor and flips and loads the rectangle as if untrimmed; setSpriteFrame then applies
    // the frame's offset and original size.
    if (!initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated())) return false;
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (!texture) return false;
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()), false);
}

// Holds one reference on the current texture, given back in the destructor. The rectangle and
// coordinates are left alone, so the callers here follow up with setTextureRect.
void Sprite::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

void Sprite::setTexture(const std::string& filename) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (!texture) return;
    setTexture(texture);
    setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    // Must be set before setTextureCoords, which reads it to choose the spans and the corner
    // order.
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    _rect = rect;
    setTextureCoords(rect);

    // The trimmed rectangle sits at its offset from the centre of the untrimmed one.
    Vec2 relative = _unflippedOffsetPositionFromCenter;
    // A flip mirrors the trim offset too. For a 60x40 rectangle in a 100x80 original with offset
    // (5, -3), the lower-left corner lands at (5 + 20, -3 + 20) = (25, 17); flipped in x it lands
    // at (15, 17).
    if (_flippedX) relative.x = -relative.x;
    if (_flippedY) relative.y = -relative.y;
    _offsetPosition = Vec2(relative.x + (_contentSize.width - rect.size.width) / 2,
                           relative.y + (_contentSize.height - rect.size.height) / 2);
    updateVertices();
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Stored first because setTextureRect works out the offset position from it; the current flips
    // stay in force.
    _unflippedOffsetPositionFromCenter = frame->getOffset();
    Texture2D* texture = frame->getTexture();
    if (texture != _texture) setTexture(texture);
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        log("Sprite: sprite frame %s not found", frameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

SpriteFrame* Sprite::getSpriteFrame() const {
    // Passes the unflipped offset, so the new frame does not carry the sprite's flips.
    return SpriteFrame::createWithTexture(_texture, _rect, _rectRotated, _unflippedOffsetPositionFromCenter,
                                          _contentSize);
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    return frame && frame->getRect() == _rect && frame->getTexture() == _texture &&
           frame->getOffset() == _unflippedOffsetPositionFromCenter;
}

void Sprite::setFlippedX(bool flipped) {
    if (_flippedX == flipped) return;
    _flippedX = flipped;
    // Runs the whole setTextureRect because a flip changes both the offset position and the
    // texture coordinates; the content size is passed back unchanged.
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setFlippedY(bool flipped) {
    if (_flippedY == flipped) return;
    _flippedY = flipped;
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setBatchNode(SpriteBatchNode* batchNode) {
    _batchNode = batchNode;
    setTextureCoords(_rect);
}

Texture2D* Sprite::getCoordsTexture() const {
    return _batchNode ? _batchNode->getTexture() : _texture;
}

void Sprite::setTextureCoords(const Rect& rect) {
    Texture2D* texture = getCoordsTexture();
    // With no texture or a zero side there is nothing to divide by, so the previous coordinates
    // stay.
    if (!texture || texture->getPixelsWide() == 0 || texture->getPixelsHigh() == 0) return;
    const float w = float(texture->getPixelsWide());
    const float h = float(texture->getPixelsHigh());
    // A rotated rectangle covers height by width pixels of the image.
    const float spanX = _rectRotated ? rect.size.height : rect.size.width;
    // For a rotated 30x50 rectangle at (10, 20) in a 100x200 texture, the spans are 50 and 30,
    // giving u from 0.1 to 0.6 and v from 0.1 to 0.25.
    const float spanY = _rectRotated ? rect.size.width : rect.size.height;
    setTextureCoordsFromEdges(rect.origin.x / w, (rect.origin.x + spanX) / w, rect.origin.y / h,
                              (rect.origin.y + spanY) / h);
}

void Sprite::setTextureCoordsFromEdges(float left, float right, float top, float bottom) {
    if (_rectRotated) {
        // Turned clockwise in the image: the sprite's left edge is the region's top edge.
        if (_flippedX) std::swap(top, bottom);
        // The sprite's vertical runs along u here, so a flip in y swaps left and right.
        if (_flippedY) std::swap(left, right);
        _quad.bl.texCoords = {left, top};
        _quad.br.texCoords = {left, bottom};
        _quad.tl.texCoords = {right, top};
        _quad.tr.texCoords = {right, bottom};
    } else {
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        // v grows downwards while the sprite's y grows upwards, so the bottom corners take the
        // larger v unless flipped.
        _quad.bl.texCoords = {left, bottom};
        _quad.br.texCoords = {right, bottom};
        _quad.tl.texCoords = {left, top};
        _quad.tr.texCoords = {right, top};
    }
}

void Sprite::updateVertices() {
    const float x1 = _offsetPosition.x, y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width, y2 = y1 + _rect.size.height;
    _quad.bl.vertices = {x1, y1};
    _quad.br.vertices = {x2, y1};
    _quad.tl.vertices = {x1, y2};
    _quad.tr.vertices = {x2, y2};
    updateColor();
}

void Sprite::updateColor() {
    const Color4B c{_color.r, _color.g, _color.b, _opacity};
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = c;
}

void Sprite::draw(Renderer& renderer, const DrawState& state) {
    Texture2D* texture = getCoordsTexture();
    if (!texture || _rect.size.width <= 0 || _rect.size.height <= 0) return;
    const Image* image = texture->getImage();
    if (!image) return;
    const AffineTransform& t = state.transform;
    auto corner = [&](const V2F_C4B_T2F& v) {
        return QuadCorner{t.apply(v.vertices), v.texCoords.u, v.texCoords.v};
    };
    // Three corners are enough: an affine transform turns the rectangle into a parallelogram, so
    // the fourth follows from them. The tint comes from the draw state, not from the colours
    // stored in the quad.
    renderer.drawImage(*image, corner(_quad.bl), corner(_quad.br), corner(_quad.tl),
                       Color4B{state.color.r, state.color.g, state.color.b, state.opacity}, _blendMode);
}

void Sprite::setOpacity(uint8_t opacity) {
    // The base class goes first, since updateColor copies the node's opacity into the quad.
    Node::setOpacity(opacity);
    updateColor();
}

void Sprite::setColor(const Color3B& color) {
    Node::setColor(color);
    updateColor();
}

}  // namespace engine

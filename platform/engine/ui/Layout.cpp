/*
 * Keeps a panel's background and clipping settings and draws them, with a dirty flag that
 * subclasses use to delay layout. An image goes through setBackGroundImageRenderer, which swaps it
 * in as a protected child and calls onSizeChanged to centre it and mark the layout dirty. Colours,
 * gradient vector and clipping are plain state that beginDraw reads. beginDraw and endDraw must
 * come in pairs, because the first pushes the clip that the second pops.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/SpriteFrame.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Renderer.h"

namespace engine {

Layout::Layout() = default;

Layout::~Layout() = default;

Layout* Layout::create() {
    return initialized(new Layout);
}

bool Layout::init() {
    if (!Widget::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    return true;
}

std::string Layout::getDescription() const {
    return "<Layout | name = " + _name + ">";
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType type) {
    if (fileName.empty()) {
        removeBackGroundImage();
        return;
    }
    Sprite* sprite = type == TextureResType::LOCAL ? Sprite::create(fileName)
                                                   : Sprite::createWithSpriteFrameName(fileName);
    if (!sprite) {
        log("Layout: background image %s could not be loaded", fileName.c_str());
        // A failed load also drops the image shown before, so the stored name, the size and the
        // renderer all say "no image" together.
        removeBackGroundImage();
        return;
    }
    // The name and type are stored only after a successful load. copySpecialProperties passes them
    // back to this method to rebuild the image in a clone.
    _backGroundImageFileName = fileName;
    _bgImageTexType = type;
    _backGroundImageTextureSize = sprite->getContentSize();
    setBackGroundImageRenderer(sprite);
}

void Layout::removeBackGroundImage() {
    setBackGroundImageRenderer(nullptr);
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = Size::ZERO;
}

// Takes null to mean "no image". The old renderer is detached before the member is overwritten, as
// the member is the only handle kept here for removing it. The closing onSizeChanged is virtual,
// so a subclass's own placement runs for the new renderer too.
void Layout::setBackGroundImageRenderer(Node* renderer) {
    if (_backGroundImage) removeProtectedChild(_backGroundImage, true);
    _backGroundImage = renderer;
    if (!renderer) return;
    addProtectedChild(renderer, BACKGROUND_IMAGE_Z);
    onSizeChanged();
}

void Layout::setBackGroundColor(const Color3B& start, const Color3B& end) {
    _startColor = start;
    _endColor = end;
}

void Layout::onSizeChanged() {
    // A plain sprite sits centred; other renderers (tiles) place themselves.
    if (auto* sprite = dynamic_cast<Sprite*>(_backGroundImage))
        sprite->setPosition(_contentSize.width / 2, _contentSize.height / 2);
    requestDoLayout();
}

void Layout::beginDraw(Renderer& renderer, const DrawState& state) {
    const AffineTransform& t = state.transform;
    const float w = _contentSize.width, h = _contentSize.height;
    if (_clippingEnabled) {
        // The corners go in transformed, in the order bottom left, bottom right, top left, top
        // right, so the clip follows the panel when it is moved or scaled.
        renderer.pushClip(t.apply(Vec2(0, 0)), t.apply(Vec2(w, 0)), t.apply(Vec2(0, h)), t.apply(Vec2(w, h)));
    }
    if (_colorType != BackGroundColorType::NONE && w > 0 && h > 0) {
        // Both opacities count out of 255, so 128 under an inherited 128 gives 128 * 128 / 255 =
        // 64.
        const uint8_t alpha = uint8_t(_backGroundColorOpacity * state.opacity / 255);
        const Vec2 bl = t.apply(Vec2(0, 0)), br = t.apply(Vec2(w, 0)), tl = t.apply(Vec2(0, h));
        // Tints a colour by the inherited one, channel by channel: 200 under a tint of 128 becomes
        // 100.
        auto rgba = [&](const Color3B& c) {
            return Color4B{uint8_t(c.r * state.color.r / 255), uint8_t(c.g * state.color.g / 255),
                           uint8_t(c.b * state.color.b / 255), alpha};
        };
        if (_colorType == BackGroundColorType::SOLID) {
            const Color4B c = rgba(_backGroundColor);
            renderer.fillQuad(bl, br, tl, c, c, c, c);
        } else {
            // The start colour at the end the vector comes from, the end colour where it points.
            const float len = _alongVector.length();
            // A zero vector has no direction, so it falls back to straight down and the division
            // by its length is avoided.
            const Vec2 dir = len > 0 ? _alongVector / len : Vec2(0, -1);
            // Each corner's place along the vector, 0 at the start, 1 at the end.
            auto along = [&](float x, float y) {
                // Position relative to the panel's centre, -0.5 to 0.5 on both axes. The tiny
                // lower bounds here and below keep the divisions away from zero.
                const float cx = x / std::max(w, 1e-6f) - 0.5f, cy = y / std::max(h, 1e-6f) - 0.5f;
                const float span = (std::fabs(dir.x) + std::fabs(dir.y)) / 2;
                // Dividing by twice the span makes the outermost corners land on exactly 0 and 1.
                // For (0, -1) the span is 0.5: the top has cy = 0.5 and gives 0.5 - 0.5 = 0, the
                // bottom gives 1. For a diagonal (1, 1) the bottom left gives 0, the top right 1
                // and the other two corners 0.5.
                return std::clamp(0.5f + (cx * dir.x + cy * dir.y) / (2 * std::max(span, 1e-6f)), 0.f, 1.f);
            };
            auto at = [&](float x, float y) {
                const float f = along(x, y);
                const Color4B s = rgba(_startColor), e = rgba(_endColor);
                return Color4B{uint8_t(s.r + (e.r - s.r) * f), uint8_t(s.g + (e.g - s.g) * f),
                               uint8_t(s.b + (e.b - s.b) * f), alpha};
            };
            renderer.fillQuad(bl, br, tl, at(0, 0), at(w, 0), at(0, h), at(w, h));
        }
    }
}

void Layout::endDraw(Renderer& renderer, const DrawState&) {
    // Tests the same flag as beginDraw, so the flag must not change between the two calls or the
    // renderer's clips go out of balance.
    if (_clippingEnabled) renderer.popClip();
}

Widget* Layout::createCloneInstance() {
    return Layout::create();
}

void Layout::copySpecialProperties(Widget* model) {
    auto* layout = dynamic_cast<Layout*>(model);
    if (!layout) return;
    setBackGroundImageScale9Enabled(layout->_backGroundScale9Enabled);
    // An empty name in the model takes the removal path, so a model without an image clears the
    // image here.
    setBackGroundImage(layout->_backGroundImageFileName, layout->_bgImageTexType);
    setBackGroundImageCapInsets(layout->_backGroundImageCapInsets);
    setBackGroundColorType(layout->_colorType);
    setBackGroundColor(layout->_backGroundColor);
    setBackGroundColor(layout->_startColor, layout->_endColor);
    setBackGroundColorOpacity(layout->_backGroundColorOpacity);
    setBackGroundColorVector(layout->_alongVector);
    setLayoutType(layout->_layoutType);
    setClippingEnabled(layout->_clippingEnabled);
    setClippingType(layout->_clippingType);
}

}  // namespace engine

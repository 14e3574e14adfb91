/*
 * Shows a percentage of an image by cutting the sprite's texture rectangle. loadTexture remembers
 * the whole region, updateBar derives the visible part from it, and onSizeChanged scales and
 * places the sprite. Changes of percentage, direction or texture all run through updateBar, which
 * needs the sprite made by initRenderer.
 */
#include "engine/ui/LoadingBar.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/UIHelper.h"

namespace engine {

LoadingBar::LoadingBar() {
    // While this is set, onSizeChanged keeps the image at scale 1 instead of stretching it to the
    // content size.
    _ignoreSize = true;
}

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create() {
    return initialized(new LoadingBar);
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage) {
    return create(textureName, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType type, float percentage) {
    LoadingBar* bar = create();
    if (!bar) return nullptr;
    bar->loadTexture(textureName, type);
    bar->setPercent(percentage);
    return bar;
}

std::string LoadingBar::getDescription() const {
    return "<LoadingBar | name = " + _name + ">";
}

void LoadingBar::initRenderer() {
    _barRenderer = Sprite::create();
    // With the anchor at the bottom left, the position set in onSizeChanged is the visible part's
    // left edge.
    _barRenderer->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    addProtectedChild(_barRenderer, -1);
}

Node* LoadingBar::getVirtualRenderer() {
    return _barRenderer;
}

bool LoadingBar::loadTexture(const std::string& texture, TextureResType type) {
    _textureFile = texture;
    _renderBarTexType = type;
    const bool ok = Helper::loadSprite(_barRenderer, texture, type);
    if (!ok) log("LoadingBar: image %s could not be loaded", texture.c_str());
    // The region and size must be taken here, before updateBar narrows the sprite. Read later,
    // they would describe the cut part, and each change of percentage would cut it further.
    _fullRect = _barRenderer->getTextureRect();
    _fullRectRotated = _barRenderer->isTextureRectRotated();
    _barRendererTextureSize = _barRenderer->getContentSize();
    updateContentSizeWithRendererSize(_barRendererTextureSize);
    updateBar();
    return ok;
}

void LoadingBar::setPercent(float percent) {
    _percent = std::clamp(percent, 0.f, 100.f);
    updateBar();
}

void LoadingBar::setDirection(Direction direction) {
    _direction = direction;
    updateBar();
}

void LoadingBar::updateBar() {
    if (!_barRenderer->getTexture()) return;
    // Show the filled part of the image: its left part, or its right part when filling from the right.
    const float fraction = _percent / 100.f;
    Rect rect = _fullRect;
    // Computed from the whole region, so repeated calls do not add up. At 25 percent of a width of
    // 200, 50 is shown; filling from the right moves the origin by 150.
    const float shown = _fullRect.size.width * fraction;
    if (_direction == Direction::RIGHT) {
        // In a rotated region the image's x runs along the stored rectangle's y.
        if (_fullRectRotated)
            rect.origin.y += _fullRect.size.width - shown;
        else
            rect.origin.x += _fullRect.size.width - shown;
    }
    rect.size.width = shown;
    _barRenderer->setTextureRect(rect, _fullRectRotated, rect.size);
    // Must follow the new texture rectangle, because the placement reads the sprite's current
    // content size.
    onSizeChanged();
}

void LoadingBar::onSizeChanged() {
    const Size& own = _barRendererTextureSize;
    // The scale comes from the whole image, not the visible part, so a low percentage is not
    // stretched across the bar. An image 200 wide in a bar 400 wide scales by 2; at 25 percent 100
    // is visible, and filling from the right puts it at x = 300.
    const float sx = (_ignoreSize || own.width <= 0) ? 1.f : _contentSize.width / own.width;
    const float sy = (_ignoreSize || own.height <= 0) ? 1.f : _contentSize.height / own.height;
    _barRenderer->setScale(sx, sy);
    const float shownWidth = _barRenderer->getContentSize().width * sx;
    const float x = _direction == Direction::RIGHT ? _contentSize.width - shownWidth : 0.f;
    _barRenderer->setPosition(x, 0.f);
}

Widget* LoadingBar::createCloneInstance() {
    return LoadingBar::create();
}

void LoadingBar::copySpecialProperties(Widget* model) {
    auto* bar = dynamic_cast<LoadingBar*>(model);
    if (!bar) return;
    setScale9Enabled(bar->_scale9Enabled);
    // Loading first gives the direction and percentage that follow a region to cut.
    loadTexture(bar->_textureFile, bar->_renderBarTexType);
    setDirection(bar->_direction);
    setPercent(bar->_percent);
}

}  // namespace engine

#include "engine/ui/Layout.h"

#include "engine/assets/SpriteFrame.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"

namespace engine {

Layout::Layout() = default;

Layout::~Layout() = default;

Layout* Layout::create() {
    auto* layout = new Layout;
    if (!layout->init()) {
        delete layout;
        return nullptr;
    }
    return autoreleased(layout);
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
        removeBackGroundImage();
        return;
    }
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

Widget* Layout::createCloneInstance() {
    return Layout::create();
}

void Layout::copySpecialProperties(Widget* model) {
    auto* layout = dynamic_cast<Layout*>(model);
    if (!layout) return;
    setBackGroundImageScale9Enabled(layout->_backGroundScale9Enabled);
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

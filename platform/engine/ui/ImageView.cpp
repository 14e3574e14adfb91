/*
 * Shows a single sprite and keeps the widget's size and the sprite's scale in step. Loading an
 * image or choosing a texture rectangle caches the sprite's unscaled size and reports it as the
 * natural size; onSizeChanged then centres the sprite and stretches it if the widget has a size of
 * its own.
 */
#include "engine/ui/ImageView.h"

#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/UIHelper.h"

namespace engine {

ImageView::ImageView() {
    _ignoreSize = true;
}

ImageView::~ImageView() = default;

ImageView* ImageView::create() {
    return initialized(new ImageView);
}

// The view is returned even when the image fails to load; call loadTexture directly to learn the
// result.
ImageView* ImageView::create(const std::string& imageFileName, TextureResType type) {
    ImageView* view = create();
    if (view) view->loadTexture(imageFileName, type);
    return view;
}

std::string ImageView::getDescription() const {
    return "<ImageView | name = " + _name + ">";
}

void ImageView::initRenderer() {
    _imageRenderer = Sprite::create();
    addProtectedChild(_imageRenderer, -1);
}

Node* ImageView::getVirtualRenderer() {
    return _imageRenderer;
}

bool ImageView::loadTexture(const std::string& fileName, TextureResType type) {
    _textureFile = fileName;
    _imageTexType = type;
    const bool ok = Helper::loadSprite(_imageRenderer, fileName, type);
    if (!ok) log("ImageView: image %s could not be loaded", fileName.c_str());
    // Read back whether or not the load worked, so the cached size matches what the sprite now
    // holds.
    _imageTextureSize = _imageRenderer->getContentSize();
    updateContentSizeWithRendererSize(_imageTextureSize);
    return ok;
}

// The chosen rectangle becomes the natural size, so the cache must be refreshed before the
// widget's size is updated.
void ImageView::setTextureRect(const Rect& rect) {
    _imageRenderer->setTextureRect(rect);
    _imageTextureSize = _imageRenderer->getContentSize();
    updateContentSizeWithRendererSize(_imageTextureSize);
}

// A 100x50 image in a 300x50 view gets scale 3 by 1. A view that ignores its set size, or an empty
// image, uses scale 1, which also avoids dividing by zero.
void ImageView::onSizeChanged() {
    _imageRenderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
    const Size& own = _imageTextureSize;
    if (_ignoreSize || own.width <= 0 || own.height <= 0)
        _imageRenderer->setScale(1.f);
    else
        _imageRenderer->setScale(_contentSize.width / own.width, _contentSize.height / own.height);
}

void ImageView::setFlippedX(bool flipped) {
    Widget::setFlippedX(flipped);
    _imageRenderer->setFlippedX(flipped);
}

void ImageView::setFlippedY(bool flipped) {
    Widget::setFlippedY(flipped);
    _imageRenderer->setFlippedY(flipped);
}

Widget* ImageView::createCloneInstance() {
    return ImageView::create();
}

// The file is loaded afresh with its recorded type, which also gives the clone its natural size.
void ImageView::copySpecialProperties(Widget* model) {
    auto* view = dynamic_cast<ImageView*>(model);
    if (!view) return;
    setScale9Enabled(view->_scale9Enabled);
    setCapInsets(view->_capInsets);
    loadTexture(view->_textureFile, view->_imageTexType);
}

}  // namespace engine

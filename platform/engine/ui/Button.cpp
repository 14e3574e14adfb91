/*
 * Shows one of three stacked sprites according to the press state, with a label drawn over them.
 * Loading an image records its name and type, fills the state's sprite and sets a loaded flag; the
 * state handlers read that flag to decide whether to fall back to the normal sprite. The normal
 * image, or failing that the title, gives the natural size, so changes to either one report that
 * size again. The sprites and the label have to exist before any load or title call, as these use
 * the pointers unchecked.
 */
#include "engine/ui/Button.h"

#include "engine/base/Log.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/UIHelper.h"

namespace engine {

namespace {
// The title has the higher z-order, so it is drawn over whichever image is visible.
constexpr int kImageZ = -2, kTitleZ = -1;
}  // namespace

// Set before init runs, so the first image loaded already decides the size and is drawn at scale
// 1.
Button::Button() {
    _ignoreSize = true;
}

Button::~Button() = default;

Button* Button::create() {
    return initialized(new Button);
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType type) {
    return initialized(new Button, normalImage, selectedImage, disableImage, type);
}

bool Button::init() {
    return init("", "", "", TextureResType::LOCAL);
}

// Widget::init goes first, and nothing is loaded if it fails. The result is also false when any
// one of the three loads reports failure.
bool Button::init(const std::string& normalImage, const std::string& selectedImage,
                  const std::string& disableImage, TextureResType type) {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return loadTextures(normalImage, selectedImage, disableImage, type);
}

std::string Button::getDescription() const {
    return "<Button | name = " + _name + ">";
}

void Button::initRenderer() {
    _buttonNormalRenderer = Sprite::create();
    _buttonClickedRenderer = Sprite::create();
    _buttonDisableRenderer = Sprite::create();
    _titleRenderer = Label::create();
    addProtectedChild(_buttonNormalRenderer, kImageZ);
    addProtectedChild(_buttonClickedRenderer, kImageZ);
    addProtectedChild(_buttonDisableRenderer, kImageZ);
    addProtectedChild(_titleRenderer, kTitleZ);
}

// The results are kept in separate variables because chaining the calls with && would skip the
// remaining images after the first failure.
bool Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType type) {
    const bool a = loadTextureNormal(normal, type);
    const bool b = loadTexturePressed(selected, type);
    const bool c = loadTextureDisabled(disabled, type);
    return a && b && c;
}

// An empty name is not counted as loaded even if the helper reports success, so clearing a state's
// image makes that state fall back to the normal sprite.
bool Button::loadInto(Sprite* renderer, const std::string& file, TextureResType type, bool& loaded) {
    const bool ok = Helper::loadSprite(renderer, file, type);
    loaded = ok && !file.empty();
    if (!ok) log("Button: image %s could not be loaded", file.c_str());
    return ok;
}

// The name and type are stored even if the load fails, so the getters and clones see what was
// asked for. Only this image can change the button's natural size, hence the size update here and
// not in the other two loaders.
bool Button::loadTextureNormal(const std::string& file, TextureResType type) {
    _normalFileName = file;
    _normalTexType = type;
    const bool ok = loadInto(_buttonNormalRenderer, file, type, _normalTextureLoaded);
    updateContentSizeWithRendererSize(getVirtualRendererSize());
    return ok;
}

// The new image may differ in size from the old one, so the sprites are fitted again to the
// button's unchanged size.
bool Button::loadTexturePressed(const std::string& file, TextureResType type) {
    _clickedFileName = file;
    _pressedTexType = type;
    const bool ok = loadInto(_buttonClickedRenderer, file, type, _pressedTextureLoaded);
    onSizeChanged();
    return ok;
}

bool Button::loadTextureDisabled(const std::string& file, TextureResType type) {
    _disabledFileName = file;
    _disabledTexType = type;
    const bool ok = loadInto(_buttonDisableRenderer, file, type, _disabledTextureLoaded);
    onSizeChanged();
    return ok;
}

// Compares pointers, so exactly one sprite is visible as long as the argument is one of the three.
void Button::showOnly(Sprite* renderer) {
    _buttonNormalRenderer->setVisible(renderer == _buttonNormalRenderer);
    _buttonClickedRenderer->setVisible(renderer == _buttonClickedRenderer);
    _buttonDisableRenderer->setVisible(renderer == _buttonDisableRenderer);
}

void Button::onPressStateChangedToNormal() {
    showOnly(_buttonNormalRenderer);
}

// Without a loaded pressed image the normal sprite stays up; otherwise the button would vanish
// while held down.
void Button::onPressStateChangedToPressed() {
    showOnly(_pressedTextureLoaded ? _buttonClickedRenderer : _buttonNormalRenderer);
}

void Button::onPressStateChangedToDisabled() {
    showOnly(_disabledTextureLoaded ? _buttonDisableRenderer : _buttonNormalRenderer);
}

// The normal image wins over the title. A button with a 120x40 image and a 200x30 title measures
// 120x40; without the image it measures 200x30, and with neither it is zero.
Size Button::getVirtualRendererSize() const {
    if (_normalTextureLoaded) return _buttonNormalRenderer->getContentSize();
    if (!_titleRenderer->getString().empty()) return _titleRenderer->getContentSize();
    return Size::ZERO;
}

// The disabled state outranks the pressed one: the highlight is not looked at while _bright is
// false.
Node* Button::getVirtualRenderer() {
    if (!_bright) return _buttonDisableRenderer;
    return _highlight ? _buttonClickedRenderer : _buttonNormalRenderer;
}

// Each sprite is scaled from its own image size, so images of different sizes all fill the button.
// At 200x50, a 100x50 image gets scale 2 by 1 and a 50x50 one gets 4 by 1. The test for a zero
// width or height keeps a sprite without an image from causing a division by zero.
void Button::onSizeChanged() {
    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    for (Sprite* s : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisableRenderer}) {
        s->setPosition(centre);
        const Size& own = s->getContentSize();
        // A button drawn larger or smaller than its image stretches the image.
        if (_ignoreSize || own.width <= 0 || own.height <= 0)
            s->setScale(1.f);
        else
            s->setScale(_contentSize.width / own.width, _contentSize.height / own.height);
    }
    // The title is centred but not scaled, so stretching a button leaves its text undistorted.
    _titleRenderer->setPosition(centre);
}

// The text matters to the size only when no normal image is loaded; with one, the same image size
// is simply reported again.
void Button::setTitleText(const std::string& text) {
    _titleRenderer->setString(text);
    updateContentSizeWithRendererSize(getVirtualRendererSize());
}

const std::string& Button::getTitleText() const {
    return _titleRenderer->getString();
}

void Button::setTitleFontSize(float size) {
    _titleRenderer->setSystemFontSize(size);
    updateContentSizeWithRendererSize(getVirtualRendererSize());
}

float Button::getTitleFontSize() const {
    return _titleRenderer->getSystemFontSize();
}

void Button::setTitleFontName(const std::string& fontName) {
    _titleRenderer->setSystemFontName(fontName);
    updateContentSizeWithRendererSize(getVirtualRendererSize());
}

const std::string& Button::getTitleFontName() const {
    return _titleRenderer->getSystemFontName();
}

void Button::setTitleColor(const Color3B& color) {
    _titleRenderer->setColor(color);
}

const Color3B& Button::getTitleColor() const {
    return _titleRenderer->getColor();
}

// All three sprites are flipped so that the image does not turn round when the state changes. The
// title is left alone, which keeps it readable.
void Button::setFlippedX(bool flipped) {
    Widget::setFlippedX(flipped);
    for (Sprite* s : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisableRenderer})
        s->setFlippedX(flipped);
}

void Button::setFlippedY(bool flipped) {
    Widget::setFlippedY(flipped);
    for (Sprite* s : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisableRenderer})
        s->setFlippedY(flipped);
}

Widget* Button::createCloneInstance() {
    return Button::create();
}

// Does nothing when the model is not a Button. The images go through the three loaders one by one,
// since each state may have its own resource type and the loaders also set the loaded flags and
// sizes.
void Button::copySpecialProperties(Widget* model) {
    auto* button = dynamic_cast<Button*>(model);
    if (!button) return;
    setScale9Enabled(button->_scale9Enabled);
    loadTextureNormal(button->_normalFileName, button->_normalTexType);
    loadTexturePressed(button->_clickedFileName, button->_pressedTexType);
    loadTextureDisabled(button->_disabledFileName, button->_disabledTexType);
    setTitleFontName(button->getTitleFontName());
    setTitleFontSize(button->getTitleFontSize());
    setTitleColor(button->getTitleColor());
    setTitleText(button->getTitleText());
    setPressedActionEnabled(button->_pressedActionEnabled);
    setZoomScale(button->_zoomScale);
}

}  // namespace engine

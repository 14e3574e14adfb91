/*
 * Draws a check box from five sprites held in arrays indexed by Image, with matching arrays for
 * file names and types. The image setters all go through loadImage, which refreshes size and
 * visibility. updateRenderers is the one place that decides what is visible, working from _bright,
 * _highlight and _isSelected, so code that changes one of these has to be followed by a call to
 * it. A tap reaches releaseUpEvent, which flips the selection and then tells the listener.
 */
#include "engine/ui/CheckBox.h"

#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/UIHelper.h"

namespace engine {

CheckBox::CheckBox() {
    _ignoreSize = true;
}

CheckBox::~CheckBox() = default;

CheckBox* CheckBox::create() {
    return initialized(new CheckBox);
}

// The result of loadTextures is not passed on: a box is returned even if some images could not be
// loaded, and the log tells which.
CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType type) {
    CheckBox* box = create();
    if (box)
        box->loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled,
                          type);
    return box;
}

// The visibility update hides the crosses and the pressed and disabled boxes of a new, unselected
// box; without it they would stay as the sprites were created.
bool CheckBox::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    updateRenderers();
    return true;
}

std::string CheckBox::getDescription() const {
    return "<CheckBox | name = " + _name + ">";
}

void CheckBox::initRenderer() {
    for (int i = 0; i < kImageCount; ++i) {
        _renderers[i] = Sprite::create();
        // The crosses draw over the boxes.
        addProtectedChild(_renderers[i], i == kCross || i == kCrossDisabled ? -1 : -2);
    }
}

// Only the plain box sets the widget's size. The other steps run for each image: a new sprite
// image needs placing and scaling, and whether a texture is present affects which sprites
// updateRenderers shows.
bool CheckBox::loadImage(Image which, const std::string& file, TextureResType type) {
    _files[which] = file;
    _types[which] = type;
    const bool ok = Helper::loadSprite(_renderers[which], file, type);
    if (!ok) log("CheckBox: image %s could not be loaded", file.c_str());
    if (which == kBox) updateContentSizeWithRendererSize(_renderers[kBox]->getContentSize());
    onSizeChanged();
    updateRenderers();
    return ok;
}

// Each load runs before the results are combined, so one missing image does not keep the others
// from loading.
bool CheckBox::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType type) {
    const bool a = loadTextureBackGround(backGround, type);
    const bool b = loadTextureBackGroundSelected(backGroundSelected, type);
    const bool c = loadTextureFrontCross(cross, type);
    const bool d = loadTextureBackGroundDisabled(backGroundDisabled, type);
    const bool e = loadTextureFrontCrossDisabled(frontCrossDisabled, type);
    return a && b && c && d && e;
}

bool CheckBox::loadTextureBackGround(const std::string& file, TextureResType type) {
    return loadImage(kBox, file, type);
}
bool CheckBox::loadTextureBackGroundSelected(const std::string& file, TextureResType type) {
    return loadImage(kBoxSelected, file, type);
}
bool CheckBox::loadTextureFrontCross(const std::string& file, TextureResType type) {
    return loadImage(kCross, file, type);
}
bool CheckBox::loadTextureBackGroundDisabled(const std::string& file, TextureResType type) {
    return loadImage(kBoxDisabled, file, type);
}
bool CheckBox::loadTextureFrontCrossDisabled(const std::string& file, TextureResType type) {
    return loadImage(kCrossDisabled, file, type);
}

void CheckBox::setSelected(bool selected) {
    _isSelected = selected;
    updateRenderers();
}

// The listener, or the base class's own handling, may drop the last reference to this box, so
// `keep` holds it until the method ends. The selection changes before the callback, so a listener
// that calls isSelected sees the new state: tapping a cleared box reports SELECTED and isSelected
// gives true.
void CheckBox::releaseUpEvent() {
    RefPtr<Widget> keep(this);
    Widget::releaseUpEvent();
    setSelected(!_isSelected);
    if (_checkBoxCallback) _checkBoxCallback(this, _isSelected ? EventType::SELECTED : EventType::UNSELECTED);
}

// Box and cross are chosen separately. A disabled, selected box with a disabled box image but no
// disabled cross shows the disabled box under the plain cross. The early return covers calls made
// before initRenderer has created the sprites.
void CheckBox::updateRenderers() {
    if (!_renderers[kBox]) return;
    const bool enabled = _bright;
    // A state without an image of its own keeps showing the plain box.
    const bool pressed = enabled && _highlight && _renderers[kBoxSelected]->getTexture();
    const bool disabledBox = !enabled && _renderers[kBoxDisabled]->getTexture();
    _renderers[kBox]->setVisible(!pressed && !disabledBox);
    _renderers[kBoxSelected]->setVisible(pressed);
    _renderers[kBoxDisabled]->setVisible(disabledBox);
    const bool disabledCross = !enabled && _renderers[kCrossDisabled]->getTexture();
    _renderers[kCross]->setVisible(_isSelected && !disabledCross);
    _renderers[kCrossDisabled]->setVisible(_isSelected && disabledCross);
}

Size CheckBox::getVirtualRendererSize() const {
    return _renderers[kBox] ? _renderers[kBox]->getContentSize() : Size::ZERO;
}

Node* CheckBox::getVirtualRenderer() {
    return _renderers[kBox];
}

// All five sprites share the scale worked out from the plain box, which keeps the cross in
// proportion. With a 40x40 box image and a widget of 80x80, a 20x20 cross is drawn at 40x40, not
// stretched to 80x80.
void CheckBox::onSizeChanged() {
    const Size own = getVirtualRendererSize();
    for (Sprite* r : _renderers) {
        // The size can change before the sprites exist.
        if (!r) continue;
        r->setPosition(_contentSize.width / 2, _contentSize.height / 2);
        const bool fit = !_ignoreSize && own.width > 0 && own.height > 0;
        r->setScale(fit ? _contentSize.width / own.width : 1.f, fit ? _contentSize.height / own.height : 1.f);
    }
}

Widget* CheckBox::createCloneInstance() {
    return CheckBox::create();
}

// Copies images by index, with kBox first, so the size is known before the others are fitted.
// setSelected does not call the listener, so cloning a selected box raises no event. The clone
// gets its own copy of the callback, which will be passed the clone as sender.
void CheckBox::copySpecialProperties(Widget* model) {
    auto* box = dynamic_cast<CheckBox*>(model);
    if (!box) return;
    for (int i = 0; i < kImageCount; ++i) loadImage(Image(i), box->_files[i], box->_types[i]);
    setSelected(box->_isSelected);
    _checkBoxCallback = box->_checkBoxCallback;
}

}  // namespace engine

/*
 * Drives a bar, a progress image and three ball images, all sprites in one array indexed by Image,
 * from a single whole percent. Loading an image and setting the percent both end up in
 * onSizeChanged(), which scales the bar, has updateProgress() crop the progress image and moves
 * the balls. Touches go through dragTo(), which turns the touch point into a percent, stores it
 * with setPercent() and then calls the listener. updateBall() picks the visible ball from the
 * bright and highlight flags.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Touch.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/UIHelper.h"

namespace engine {

Slider::Slider() {
    _ignoreSize = true;
}

Slider::~Slider() = default;

Slider* Slider::create() {
    return initialized(new Slider);
}

bool Slider::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    updateBall();
    return true;
}

std::string Slider::getDescription() const {
    return "<Slider | name = " + _name + ">";
}

void Slider::initRenderer() {
    // The bar lies lowest, the progress image over it and the balls on top. The balls can share a
    // level because updateBall() shows one at a time.
    const int z[kImageCount] = {-3, -2, -1, -1, -1};
    for (int i = 0; i < kImageCount; ++i) {
        _renderers[i] = Sprite::create();
        addProtectedChild(_renderers[i], z[i]);
    }
    // Anchored at the bottom left, both images keep their left edge in place when scaled, and the
    // progress image shrinks from its right end when cropped.
    _renderers[kBar]->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    _renderers[kProgress]->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
}

bool Slider::loadImage(Image which, const std::string& file, TextureResType type) {
    _files[which] = file;
    _types[which] = type;
    const bool ok = Helper::loadSprite(_renderers[which], file, type);
    if (!ok) log("Slider: image %s could not be loaded", file.c_str());
    // Keep the uncropped measurements now: updateProgress() narrows the sprite's rectangle, and
    // cropping an already cropped one would shrink it further at each call.
    if (which == kProgress) {
        _progressFullRect = _renderers[kProgress]->getTextureRect();
        _progressRotated = _renderers[kProgress]->isTextureRectRotated();
        _progressTextureSize = _renderers[kProgress]->getContentSize();
    }
    if (which == kBar) updateContentSizeWithRendererSize(_renderers[kBar]->getContentSize());
    // Run the layout even if the widget's size stays the same, since the new image may need
    // another scale, crop or position.
    onSizeChanged();
    updateBall();
    return ok;
}

bool Slider::loadBarTexture(const std::string& file, TextureResType type) {
    return loadImage(kBar, file, type);
}
bool Slider::loadProgressBarTexture(const std::string& file, TextureResType type) {
    return loadImage(kProgress, file, type);
}
bool Slider::loadSlidBallTextureNormal(const std::string& file, TextureResType type) {
    return loadImage(kBallNormal, file, type);
}
bool Slider::loadSlidBallTexturePressed(const std::string& file, TextureResType type) {
    return loadImage(kBallPressed, file, type);
}
bool Slider::loadSlidBallTextureDisabled(const std::string& file, TextureResType type) {
    return loadImage(kBallDisabled, file, type);
}

bool Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureResType type) {
    // Separate variables make sure that all three images are tried; chaining the calls with &&
    // would stop at the first failure.
    const bool a = loadSlidBallTextureNormal(normal, type);
    const bool b = loadSlidBallTexturePressed(pressed, type);
    const bool c = loadSlidBallTextureDisabled(disabled, type);
    return a && b && c;
}

void Slider::setPercent(int percent) {
    _percent = std::clamp(percent, 0, 100);
    onSizeChanged();
}

Size Slider::getVirtualRendererSize() const {
    return _renderers[kBar] ? _renderers[kBar]->getContentSize() : Size::ZERO;
}

Node* Slider::getVirtualRenderer() {
    return _renderers[kBar];
}

void Slider::updateBall() {
    // Before initRenderer() has run there is no ball to update.
    if (!_renderers[kBallNormal]) return;
    // A state without an image of its own shows the normal ball.
    const bool pressed = _bright && _highlight && _renderers[kBallPressed]->getTexture();
    const bool disabled = !_bright && _renderers[kBallDisabled]->getTexture();
    _renderers[kBallNormal]->setVisible(!pressed && !disabled);
    _renderers[kBallPressed]->setVisible(pressed);
    _renderers[kBallDisabled]->setVisible(disabled);
}

void Slider::updateProgress() {
    Sprite* progress = _renderers[kProgress];
    if (!progress->getTexture()) return;
    Rect rect = _progressFullRect;
    // The crop works in texture units and the scale below in widget units. A 200 wide image at 25
    // percent is cut to 50; in a 400 wide widget the scale is 400 / 200 = 2, so it covers 100, a
    // quarter of the bar.
    rect.size.width = _progressFullRect.size.width * float(_percent) / 100.f;
    progress->setTextureRect(rect, _progressRotated, rect.size);
    const Size& own = _progressTextureSize;
    const float sx = (_ignoreSize || own.width <= 0) ? 1.f : _contentSize.width / own.width;
    const float sy = (_ignoreSize || own.height <= 0) ? 1.f : _contentSize.height / own.height;
    progress->setScale(sx, sy);
    progress->setPosition(0.f, (_contentSize.height - own.height * sy) / 2);
}

void Slider::onSizeChanged() {
    if (!_renderers[kBar]) return;
    Sprite* bar = _renderers[kBar];
    const Size own = bar->getContentSize();
    // An ignored size draws the image unscaled; the width test also avoids a division by zero
    // while no image gives a size.
    const float sx = (_ignoreSize || own.width <= 0) ? 1.f : _contentSize.width / own.width;
    const float sy = (_ignoreSize || own.height <= 0) ? 1.f : _contentSize.height / own.height;
    bar->setScale(sx, sy);
    bar->setPosition(0.f, 0.f);
    updateProgress();
    // All three balls move together, so a change of state never makes the ball jump. At 25 percent
    // in a 200 by 40 widget they sit at (50, 20).
    const Vec2 ball(_contentSize.width * float(_percent) / 100.f, _contentSize.height / 2);
    for (Image i : {kBallNormal, kBallPressed, kBallDisabled}) _renderers[i]->setPosition(ball);
}

bool Slider::hitTest(const Vec2& worldPoint) {
    if (Widget::hitTest(worldPoint)) return true;
    Sprite* ball = _renderers[kBallNormal];
    if (!ball->getTexture()) return false;
    // The ball can reach beyond the bar, so its own rectangle is tested in its own coordinates.
    // The normal ball stands in for whichever ball is showing.
    const Vec2 p = ball->convertToNodeSpace(worldPoint);
    return Rect(Vec2::ZERO, ball->getContentSize()).containsPoint(p);
}

int Slider::percentAt(const Vec2& worldPoint) const {
    // Without a width no position can be worked out; returning the current percent makes dragTo()
    // do nothing.
    if (_contentSize.width <= 0) return _percent;
    const float x = convertToNodeSpace(worldPoint).x;
    // Points beyond either end count as that end. With a width of 400, x = 75 gives 18.75, rounded
    // to 19, and x = -10 gives 0.
    return int(std::lround(std::clamp(x / _contentSize.width, 0.f, 1.f) * 100.f));
}

void Slider::dragTo(const Vec2& worldPoint) {
    const int percent = percentAt(worldPoint);
    // Moves within the same whole percent stay silent. The new value is stored before the
    // callback, so a listener calling getPercent() reads it.
    if (percent == _percent) return;
    setPercent(percent);
    if (_sliderCallback) _sliderCallback(this, EventType::ON_PERCENTAGE_CHANGED);
}

bool Slider::onTouchBegan(Touch* touch, Event* event) {
    // The listener run by dragTo() may drop the last reference to this widget; this one keeps it
    // alive until the method returns.
    RefPtr<Widget> keep(this);
    if (!Widget::onTouchBegan(touch, event)) return false;
    dragTo(touch->getLocation());
    return true;
}

void Slider::onTouchMoved(Touch* touch, Event* event) {
    RefPtr<Widget> keep(this);
    Widget::onTouchMoved(touch, event);
    // A drag keeps moving the ball even when the finger leaves the bar.
    setHighlighted(true);
    dragTo(touch->getLocation());
}

Widget* Slider::createCloneInstance() {
    return Slider::create();
}

void Slider::copySpecialProperties(Widget* model) {
    auto* slider = dynamic_cast<Slider*>(model);
    if (!slider) return;
    // Goes through loadImage() so that the clone gets its own sprites' textures, saved progress
    // measurements and size. The percent is set without telling the listener, which is copied last
    // and from then on hears from both sliders.
    for (int i = 0; i < kImageCount; ++i) loadImage(Image(i), slider->_files[i], slider->_types[i]);
    setPercent(slider->_percent);
    _sliderCallback = slider->_sliderCallback;
}

}  // namespace engine

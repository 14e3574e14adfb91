/*
 * Maps a design resolution onto a frame measured in pixels. Both setters lead to update(), which
 * derives the scales, the adjusted design size and the viewport from the requested size. The
 * visible-area getters work from those results on demand.
 */
#include "engine/base/GLView.h"

#include <algorithm>

namespace engine {

GLView* GLView::create(const std::string& title) {
    return autoreleased(new GLView(title));
}

void GLView::setFrameSize(float width, float height) {
    _frameSize = Size(width, height);
    if (_requestedDesignSize.width > 0 && _requestedDesignSize.height > 0) update();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0 || height <= 0) return;
    _requestedDesignSize = Size(width, height);
    _policy = policy;
    update();
}

void GLView::update() {
    const Size& frame = _frameSize;
    // Start again from the requested size: the fixed policies overwrite one side, and a later
    // resize must not build on that.
    _designSize = _requestedDesignSize;
    if (frame.width <= 0 || frame.height <= 0) return;
    _scaleX = frame.width / _designSize.width;
    _scaleY = frame.height / _designSize.height;
    switch (_policy) {
        case ResolutionPolicy::EXACT_FIT:
            break;
        case ResolutionPolicy::NO_BORDER:
            // The larger scale covers the frame: a 960x640 design in 1920x1080 gives max(2,
            // 1.6875) = 2, so the viewport is 1920x1280 at y = -100.
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::SHOW_ALL:
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY;
            _designSize.width = frame.width / _scaleX;
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleY = _scaleX;
            _designSize.height = frame.height / _scaleY;
            break;
    }
    const float vpW = _designSize.width * _scaleX;
    const float vpH = _designSize.height * _scaleY;
    _viewPort = Rect((frame.width - vpW) / 2, (frame.height - vpH) / 2, vpW, vpH);
}

Size GLView::getVisibleSize() const {
    if (_policy == ResolutionPolicy::NO_BORDER && _scaleX > 0 && _scaleY > 0) {
        return Size(_frameSize.width / _scaleX, _frameSize.height / _scaleY);
    }
    return _designSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_policy == ResolutionPolicy::NO_BORDER) {
        const Size visible = getVisibleSize();
        // In that example 1080 / 2 = 540 units of height show, so the origin is y = (640 - 540) /
        // 2 = 50.
        return Vec2((_designSize.width - visible.width) / 2, (_designSize.height - visible.height) / 2);
    }
    return Vec2::ZERO;
}

}  // namespace engine

#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

enum class ResolutionPolicy { EXACT_FIT, NO_BORDER, SHOW_ALL, FIXED_HEIGHT, FIXED_WIDTH };

// The rendering view: a frame in pixels and a design resolution in design units. Nothing is drawn.
class GLView : public Ref {
public:
    static GLView* create(const std::string& title);

    const std::string& getViewName() const { return _title; }
    void setFrameSize(float width, float height);
    Size getFrameSize() const { return _frameSize; }

    // FIXED_WIDTH and FIXED_HEIGHT keep one design side and stretch the other to the screen's aspect,
    // so afterwards getDesignResolutionSize() reports the adjusted size.
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return _designSize; }
    ResolutionPolicy getResolutionPolicy() const { return _policy; }

    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // The area of the frame, in pixels, that shows the design resolution.
    Rect getViewPortRect() const { return _viewPort; }

    void end() { _ended = true; }
    bool isEnded() const { return _ended; }

private:
    explicit GLView(std::string title) : _title(std::move(title)) {}
    void update();

    std::string _title;
    Size _frameSize{960.f, 640.f};
    Size _requestedDesignSize;
    Size _designSize;
    ResolutionPolicy _policy = ResolutionPolicy::SHOW_ALL;
    float _scaleX = 1.f;
    float _scaleY = 1.f;
    Rect _viewPort;
    bool _ended = false;
};

}  // namespace engine

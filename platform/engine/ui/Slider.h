#pragma once

#include <functional>
#include <string>

#include "engine/ui/Widget.h"

namespace engine {

class Sprite;

// A bar with a ball that a touch drags along it. The bar's image gives the widget its size; the
// progress image shows up to the ball. Percent runs from 0 (left end) to 100.
class Slider : public Widget {
public:
    enum class EventType { ON_PERCENTAGE_CHANGED = 0 };
    using SliderCallback = std::function<void(Ref*, EventType)>;

    static Slider* create();
    static Slider* createInstance() { return create(); }
    ~Slider() override;
    bool init() override;
    std::string getDescription() const override;
    const char* getReaderName() const override { return "SliderReader"; }

    // Each returns false (with a log line) when its named image cannot be loaded.
    bool loadBarTexture(const std::string& file, TextureResType type = TextureResType::LOCAL);
    bool loadProgressBarTexture(const std::string& file, TextureResType type = TextureResType::LOCAL);
    bool loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                              const std::string& disabled, TextureResType type = TextureResType::LOCAL);
    bool loadSlidBallTextureNormal(const std::string& file, TextureResType type = TextureResType::LOCAL);
    bool loadSlidBallTexturePressed(const std::string& file, TextureResType type = TextureResType::LOCAL);
    bool loadSlidBallTextureDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);
    const std::string& getBarFile() const { return _files[kBar]; }
    const std::string& getProgressBarFile() const { return _files[kProgress]; }
    const std::string& getBallNormalFile() const { return _files[kBallNormal]; }

    // Clamped to 0..100. Setting it from code tells no listener; a drag does.
    void setPercent(int percent);
    int getPercent() const { return _percent; }
    void addEventListener(SliderCallback callback) { _sliderCallback = std::move(callback); }

    // The bar and the ball both take touches.
    bool hitTest(const Vec2& worldPoint) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

    Sprite* getBallRenderer() const { return _renderers[kBallNormal]; }
    Sprite* getProgressBarRenderer() const { return _renderers[kProgress]; }
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

protected:
    enum Image { kBar, kProgress, kBallNormal, kBallPressed, kBallDisabled, kImageCount };

    Slider();
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onPressStateChangedToNormal() override { updateBall(); }
    void onPressStateChangedToPressed() override { updateBall(); }
    void onPressStateChangedToDisabled() override { updateBall(); }
    void onSizeChanged() override;
    bool loadImage(Image which, const std::string& file, TextureResType type);
    void updateBall();
    void updateProgress();
    // The percent a touch at `worldPoint` stands for.
    int percentAt(const Vec2& worldPoint) const;
    void dragTo(const Vec2& worldPoint);

    Sprite* _renderers[kImageCount] = {};  // protected children
    std::string _files[kImageCount];
    TextureResType _types[kImageCount] = {};
    Rect _progressFullRect;
    bool _progressRotated = false;
    Size _progressTextureSize;
    int _percent = 0;
    SliderCallback _sliderCallback;
};

}  // namespace engine

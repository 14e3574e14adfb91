#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

class Sprite;

// A bar image shown up to a percentage of its width, filling from the left or from the right.
class LoadingBar : public Widget {
public:
    enum class Direction { LEFT = 0, RIGHT = 1 };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0.f);
    static LoadingBar* create(const std::string& textureName, TextureResType type, float percentage = 0.f);
    static LoadingBar* createInstance() { return create(); }
    ~LoadingBar() override;
    std::string getDescription() const override;
    const char* getReaderName() const override { return "LoadingBarReader"; }

    // False (with a log line) when the image cannot be loaded.
    bool loadTexture(const std::string& texture, TextureResType type = TextureResType::LOCAL);
    const std::string& getTextureFile() const { return _textureFile; }
    TextureResType getTextureType() const { return _renderBarTexType; }
    // Clamped to 0..100.
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    void setScale9Enabled(bool enabled) { _scale9Enabled = enabled; }
    bool isScale9Enabled() const { return _scale9Enabled; }

    Size getVirtualRendererSize() const override { return _barRendererTextureSize; }
    Node* getVirtualRenderer() override;
    Sprite* getBarRenderer() const { return _barRenderer; }

protected:
    LoadingBar();
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;
    void updateBar();

    Sprite* _barRenderer = nullptr;  // a protected child
    std::string _textureFile;
    TextureResType _renderBarTexType = TextureResType::LOCAL;
    Rect _fullRect;  // the whole image region of the bar
    bool _fullRectRotated = false;
    Size _barRendererTextureSize;
    float _percent = 100.f;
    Direction _direction = Direction::LEFT;
    bool _scale9Enabled = false;
};

}  // namespace engine

#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

// A rectangular panel: background image (file or atlas frame) drawn by a protected renderer behind the
// children, background colour, clipping. Children keep the positions they are given.
class Layout : public Widget {
public:
    enum class Type { ABSOLUTE, VERTICAL, HORIZONTAL, RELATIVE };
    enum class BackGroundColorType { NONE, SOLID, GRADIENT };
    enum class ClippingType { STENCIL, SCISSOR };
    static constexpr int BACKGROUND_IMAGE_Z = -1;
    static constexpr int BACKGROUND_COLOR_Z = -2;

    static Layout* create();
    static Layout* createInstance() { return create(); }
    ~Layout() override;
    bool init() override;
    std::string getDescription() const override;
    const char* getReaderName() const override { return "LayoutReader"; }

    // An empty name removes the background image. A missing image logs and leaves none.
    virtual void setBackGroundImage(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    void removeBackGroundImage();
    const std::string& getBackGroundImageFile() const { return _backGroundImageFileName; }
    TextureResType getBackGroundImageTextureType() const { return _bgImageTexType; }
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    Node* getBackGroundImageRenderer() const { return _backGroundImage; }
    void setBackGroundImageScale9Enabled(bool enabled) { _backGroundScale9Enabled = enabled; }
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& insets) { _backGroundImageCapInsets = insets; }
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }

    void setBackGroundColorType(BackGroundColorType type) { _colorType = type; }
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color) { _backGroundColor = color; }
    void setBackGroundColor(const Color3B& start, const Color3B& end);
    const Color3B& getBackGroundColor() const { return _backGroundColor; }
    const Color3B& getBackGroundStartColor() const { return _startColor; }
    const Color3B& getBackGroundEndColor() const { return _endColor; }
    void setBackGroundColorOpacity(uint8_t opacity) { _backGroundColorOpacity = opacity; }
    uint8_t getBackGroundColorOpacity() const { return _backGroundColorOpacity; }
    void setBackGroundColorVector(const Vec2& vector) { _alongVector = vector; }
    const Vec2& getBackGroundColorVector() const { return _alongVector; }

    // A clipping panel hides (and keeps touches away from) the parts of its children outside it.
    virtual void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }
    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type) { _clippingType = type; }
    ClippingType getClippingType() const { return _clippingType; }

    // Background colour first, then the children and renderers, clipped to the panel when it clips.
    void beginDraw(Renderer& renderer, const DrawState& state) override;
    void endDraw(Renderer& renderer, const DrawState& state) override;

    virtual void setLayoutType(Type type) { _layoutType = type; }
    Type getLayoutType() const { return _layoutType; }
    void requestDoLayout() { _doLayoutDirty = true; }
    // Places the children where the panel's kind puts them (lists and pages do; a plain panel keeps the
    // positions it was given). The loader calls it once a record's children are in.
    virtual void doLayout() { _doLayoutDirty = false; }
    bool isLayoutDirty() const { return _doLayoutDirty; }

protected:
    Layout();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;
    // Puts `renderer` in the background image's place (the old one is removed with clean-up).
    void setBackGroundImageRenderer(Node* renderer);

    std::string _backGroundImageFileName;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    Size _backGroundImageTextureSize;
    Node* _backGroundImage = nullptr;  // a protected child
    bool _backGroundScale9Enabled = false;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    Color3B _backGroundColor;
    Color3B _startColor;
    Color3B _endColor;
    uint8_t _backGroundColorOpacity = 255;
    Vec2 _alongVector{0.f, -1.f};
    bool _clippingEnabled = false;
    ClippingType _clippingType = ClippingType::STENCIL;
    Type _layoutType = Type::ABSOLUTE;
    bool _doLayoutDirty = true;
};

}  // namespace engine

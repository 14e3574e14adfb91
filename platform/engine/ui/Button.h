/*
 * Declares a widget that swaps between three sprites as it is pressed or disabled and can carry a
 * text label. Callers name the images and title; the widget's state changes then arrive through
 * the protected overrides, which pick the sprite to show. File names, types and loaded flags are
 * kept per state, so a clone can repeat the loads and a state without an image can be recognised.
 */
#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

// Only pointers to these are used here, so declarations are enough and users of the header do not
// pull in the node headers.
class Label;
class Sprite;

// A touchable image with three states (normal, pressed, disabled) and an optional title. A state
// without an image of its own shows the normal image.
class Button : public Widget {
public:
    // Starts with empty image names, so its natural size stays zero until a normal image or a
    // title is set.
    static Button* create();
    // Null when a named normal image cannot be loaded.
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType type = TextureResType::LOCAL);
    static Button* createInstance() { return create(); }
    ~Button() override;
    bool init() override;
    // The no-argument init forwards here with empty names, so an override of this one takes part
    // in both ways of creating a button.
    virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                      const std::string& disableImage, TextureResType type);
    std::string getDescription() const override;
    const char* getReaderName() const override { return "ButtonReader"; }

    // Each returns false (with a log line) when its named image cannot be loaded.
    bool loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureResType type = TextureResType::LOCAL);
    bool loadTextureNormal(const std::string& file, TextureResType type = TextureResType::LOCAL);
    bool loadTexturePressed(const std::string& file, TextureResType type = TextureResType::LOCAL);
    bool loadTextureDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);
    // The name last asked for, even if loading it failed. A non-empty result therefore does not
    // prove that an image is showing.
    const std::string& getNormalFile() const { return _normalFileName; }
    const std::string& getPressedFile() const { return _clickedFileName; }
    const std::string& getDisabledFile() const { return _disabledFileName; }
    TextureResType getNormalTextureType() const { return _normalTexType; }

    void setTitleText(const std::string& text);
    const std::string& getTitleText() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName() const;
    void setTitleColor(const Color3B& color);
    const Color3B& getTitleColor() const;
    // Changing the text or font directly on the label skips the size update that the title setters
    // make; use those setters when the title determines the button's size.
    Label* getTitleRenderer() const { return _titleRenderer; }

    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    bool isPressedActionEnabled() const { return _pressedActionEnabled; }
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }
    void setScale9Enabled(bool enabled) { _scale9Enabled = enabled; }
    bool isScale9Enabled() const { return _scale9Enabled; }

    // Which renderer shows now (tests, diagnostics).
    Sprite* getNormalRenderer() const { return _buttonNormalRenderer; }
    Sprite* getPressedRenderer() const { return _buttonClickedRenderer; }
    Sprite* getDisabledRenderer() const { return _buttonDisableRenderer; }

    // The natural size before any stretching, taken from the normal image or else the title. The
    // pressed and disabled images have no say in it.
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    void setFlippedX(bool flipped) override;
    void setFlippedY(bool flipped) override;

protected:
    // Protected because a bare object has no sprites or label yet; the create functions also run
    // init.
    Button();
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;
    // Writes the state's flag through `loaded`, which ends up true only for a successful load of a
    // non-empty name.
    bool loadInto(Sprite* renderer, const std::string& file, TextureResType type, bool& loaded);
    void showOnly(Sprite* renderer);

    // Null until initRenderer runs.
    Sprite* _buttonNormalRenderer = nullptr;  // protected children
    Sprite* _buttonClickedRenderer = nullptr;
    Sprite* _buttonDisableRenderer = nullptr;
    Label* _titleRenderer = nullptr;
    std::string _normalFileName;
    std::string _clickedFileName;
    std::string _disabledFileName;
    // Each state has its own type because the three images can be loaded separately from different
    // kinds of source.
    TextureResType _normalTexType = TextureResType::LOCAL;
    TextureResType _pressedTexType = TextureResType::LOCAL;
    TextureResType _disabledTexType = TextureResType::LOCAL;
    // These flags, not the file names, decide the fallback to the normal sprite, because a name is
    // stored even when its load fails.
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    bool _pressedActionEnabled = false;
    bool _scale9Enabled = false;
    float _zoomScale = 0.1f;
};

}  // namespace engine

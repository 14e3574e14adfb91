/*
 * Declares a widget around one sprite, remembering the file, its type and the unscaled image size.
 * Loading or cropping updates that size, from which the base class and onSizeChanged work out the
 * layout.
 */
#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

class Sprite;

// An image widget; ignoring its set size (the default) it is as large as its image.
class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, TextureResType type = TextureResType::LOCAL);
    static ImageView* createInstance() { return create(); }
    ~ImageView() override;
    std::string getDescription() const override;
    const char* getReaderName() const override { return "ImageViewReader"; }

    // False (with a log line) when the image cannot be loaded.
    bool loadTexture(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    // The last name asked for, kept even when its load failed.
    const std::string& getTextureFile() const { return _textureFile; }
    TextureResType getTextureType() const { return _imageTexType; }
    // Needs the sprite to exist, and changes the natural size to that of the sprite after
    // cropping.
    void setTextureRect(const Rect& rect);
    void setScale9Enabled(bool enabled) { _scale9Enabled = enabled; }
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& insets) { _capInsets = insets; }
    const Rect& getCapInsets() const { return _capInsets; }

    // Answers from the cached size, so the scale applied to the sprite plays no part in it.
    Size getVirtualRendererSize() const override { return _imageTextureSize; }
    Node* getVirtualRenderer() override;
    Sprite* getImageRenderer() const { return _imageRenderer; }
    void setFlippedX(bool flipped) override;
    void setFlippedY(bool flipped) override;

protected:
    ImageView();
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;

    // Null until initRenderer creates it; the loading, cropping and flipping methods use it
    // unchecked.
    Sprite* _imageRenderer = nullptr;  // a protected child
    std::string _textureFile;
    TextureResType _imageTexType = TextureResType::LOCAL;
    // Must be refreshed after each change to the sprite's image or rectangle, because
    // onSizeChanged divides by it to get the scale.
    Size _imageTextureSize;
    bool _scale9Enabled = false;
    Rect _capInsets;
};

}  // namespace engine

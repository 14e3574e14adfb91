#pragma once

#include <functional>
#include <string>

#include "engine/ui/Widget.h"

namespace engine {

class Sprite;

// A box that a tap selects or clears. Five images: the box, the box while pressed, the cross shown
// when selected, and the disabled box and cross. The box's image gives the widget its size.
class CheckBox : public Widget {
public:
    enum class EventType { SELECTED = 0, UNSELECTED = 1 };
    using CheckBoxCallback = std::function<void(Ref*, EventType)>;

    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled,
                            TextureResType type = TextureResType::LOCAL);
    static CheckBox* createInstance() { return create(); }
    ~CheckBox() override;
    bool init() override;
    std::string getDescription() const override;
    const char* getReaderName() const override { return "CheckBoxReader"; }

    // Each returns false (with a log line) when its named image cannot be loaded.
    bool loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType type = TextureResType::LOCAL);
    bool loadTextureBackGround(const std::string& file, TextureResType type = TextureResType::LOCAL);
    bool loadTextureBackGroundSelected(const std::string& file, TextureResType type = TextureResType::LOCAL);
    bool loadTextureFrontCross(const std::string& file, TextureResType type = TextureResType::LOCAL);
    bool loadTextureBackGroundDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);
    bool loadTextureFrontCrossDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);
    const std::string& getBackGroundFile() const { return _files[kBox]; }
    const std::string& getFrontCrossFile() const { return _files[kCross]; }

    // Setting the state from code tells no listener; a tap does.
    void setSelected(bool selected);
    bool isSelected() const { return _isSelected; }
    void addEventListener(CheckBoxCallback callback) { _checkBoxCallback = std::move(callback); }

    Sprite* getBackGroundRenderer() const { return _renderers[kBox]; }
    Sprite* getFrontCrossRenderer() const { return _renderers[kCross]; }
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

protected:
    enum Image { kBox, kBoxSelected, kCross, kBoxDisabled, kCrossDisabled, kImageCount };

    CheckBox();
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onPressStateChangedToNormal() override { updateRenderers(); }
    void onPressStateChangedToPressed() override { updateRenderers(); }
    void onPressStateChangedToDisabled() override { updateRenderers(); }
    void onSizeChanged() override;
    void releaseUpEvent() override;
    bool loadImage(Image which, const std::string& file, TextureResType type);
    void updateRenderers();

    Sprite* _renderers[kImageCount] = {};  // protected children
    std::string _files[kImageCount];
    TextureResType _types[kImageCount] = {};
    bool _isSelected = false;
    CheckBoxCallback _checkBoxCallback;
};

}  // namespace engine

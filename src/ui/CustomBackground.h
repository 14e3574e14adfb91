#pragma once

#include "engine/nodes/Sprite.h"
#include "engine/ui/Layout.h"

// A tile of a tiled background. A rotated atlas frame is sampled half a texel inside its edges, so the
// neighbouring images of the atlas do not bleed into the seams between tiles.
class CustomSprite : public engine::Sprite {
public:
    // Null without a frame.
    static CustomSprite* create(engine::SpriteFrame* frame);

protected:
    CustomSprite() = default;
    void setTextureCoords(const engine::Rect& rect) override;
};

// A panel whose background image (a file or an atlas frame) is repeated to fill it instead of being
// stretched. The tiles start at the lower-left corner and are rebuilt every time the panel enters.
class CustomBackground : public engine::Layout {
public:
    static CustomBackground* create();
    static engine::Ref* createInstance() { return create(); }
    ~CustomBackground() override;
    std::string getDescription() const override;

    // Keeps the name even when the image cannot be shown yet: the tiles are built on entering.
    void setBackGroundImage(const std::string& fileName,
                            TextureResType type = TextureResType::LOCAL) override;
    void onEnter() override;
    void initBackground();

protected:
    CustomBackground() = default;
    engine::Widget* createCloneInstance() override;
};

// A panel that carries horizontal and vertical spacings for the scripts that arrange its children.
class CustomGridView : public engine::Layout {
public:
    static CustomGridView* create();
    static engine::Ref* createInstance() { return create(); }
    std::string getDescription() const override;

    float getVSpace() const { return _vSpace; }
    void setVSpace(float space) { _vSpace = space; }
    float getHSpace() const { return _hSpace; }
    void setHSpace(float space) { _hSpace = space; }
    void initGridView(int, int) {}
    void onEnter() override;

protected:
    CustomGridView() = default;
    engine::Widget* createCloneInstance() override;
    void copySpecialProperties(engine::Widget* model) override;

private:
    float _vSpace = 0.f;
    float _hSpace = 0.f;
};

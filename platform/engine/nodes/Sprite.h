#pragma once

#include <string>

#include "engine/nodes/Node.h"
#include "engine/render/Renderer.h"

namespace engine {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;

struct Tex2F {
    float u = 0.f;
    float v = 0.f;
    constexpr bool operator==(const Tex2F& o) const { return u == o.u && v == o.v; }
};

struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// The four corners of a sprite: top-left, bottom-left, top-right, bottom-right.
struct V2F_C4B_T2F_Quad {
    V2F_C4B_T2F tl, bl, tr, br;
};

// A rectangle of a texture. Texture coordinates run from the image's top-left corner (v grows down);
// a rotated rectangle is stored turned by 90 degrees clockwise in the image.
class Sprite : public Node {
public:
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    ~Sprite() override;
    std::string getDescription() const override;

    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithFile(const std::string& filename);

    virtual void setTexture(Texture2D* texture);
    void setTexture(const std::string& filename);
    Texture2D* getTexture() const { return _texture; }

    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }

    virtual void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& frameName);
    // A new frame describing what the sprite shows now.
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;

    // How the sprite meets what lies under it: blended by its alpha (the default) or added to it (light,
    // glows).
    void setBlendMode(BlendMode mode) { _blendMode = mode; }
    BlendMode getBlendMode() const { return _blendMode; }
    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

    // Set by a batch node when the sprite becomes (or stops being) one of its children.
    virtual void setBatchNode(SpriteBatchNode* batchNode);
    SpriteBatchNode* getBatchNode() const { return _batchNode; }

    const V2F_C4B_T2F_Quad& getQuad() const { return _quad; }
    // The texture rectangle through the quad, tinted by colour and opacity.
    void draw(Renderer& renderer, const DrawState& state) override;
    void setOpacity(uint8_t opacity) override;
    void setColor(const Color3B& color) override;

protected:
    Sprite() = default;
    // Fills the quad's texture coordinates for `rect` (in points); called whenever the frame rectangle or
    // the flips change.
    virtual void setTextureCoords(const Rect& rect);
    // Writes the four corners from the edges of the image region, applying rotation and flips.
    void setTextureCoordsFromEdges(float left, float right, float top, float bottom);
    // The texture the coordinates refer to: the batch node's when drawn through one.
    Texture2D* getCoordsTexture() const;
    void updateVertices();
    void updateColor();

    Texture2D* _texture = nullptr;  // retained
    SpriteBatchNode* _batchNode = nullptr;
    Rect _rect;
    bool _rectRotated = false;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    bool _flippedX = false;
    BlendMode _blendMode = BlendMode::Alpha;
    bool _flippedY = false;
    V2F_C4B_T2F_Quad _quad;
};

}  // namespace engine

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/Image.h"

namespace engine {

class GlyphCache;

// A corner of a drawn quad: where it lands in the frame (pixels, y down) and the texture point it shows
// (0..1 of the image's width and height, v down).
struct QuadCorner {
    Vec2 position;
    float u = 0.f;
    float v = 0.f;
};

// The software rasteriser: an RGBA frame buffer (opaque, rows top to bottom) that textured and
// coloured quads are blended into under a stack of clipping rectangles. Quads are parallelograms given
// by three corners (bottom-left, bottom-right, top-left), which is what an affine node transform makes
// of a rectangle. Main thread only.
class Renderer {
public:
    struct ClipRect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels, x1 and y1 excluded
        bool empty() const { return x1 <= x0 || y1 <= y0; }
    };

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    Renderer(Renderer&&) noexcept;
    Renderer& operator=(Renderer&&) noexcept;

    // Sizes the frame buffer; false (and no buffer) when it cannot be had, with the reason in `error`.
    bool setFrameSize(int width, int height, std::string& error);
    int width() const { return _width; }
    int height() const { return _height; }
    const uint8_t* pixels() const { return _pixels.data(); }
    size_t stride() const { return size_t(_width) * 4; }
    // The pixel at (x, y) from the top-left corner, as 0xRRGGBBAA.
    uint32_t pixelAt(int x, int y) const;
    bool writePng(const std::string& path, std::string& error) const;

    // Starts a frame: fills the whole buffer and drops every clipping rectangle.
    void clear(const Color4B& color);

    // Further drawing is limited to `rect` within the current clipping (pixels, edges rounded).
    void pushClip(float x, float y, float width, float height);
    void popClip();
    const ClipRect& clip() const { return _clip; }

    // Draws the image through the quad, each texel multiplied by `tint` (its alpha is the opacity).
    // The texture is sampled bilinearly, never outside the rectangle the corners' texture points span.
    void drawImage(const Image& image, const QuadCorner& bl, const QuadCorner& br, const QuadCorner& tl,
                   const Color4B& tint);
    // The image at whole pixel (x, y) (its top-left corner), unscaled.
    void blitImage(const Image& image, int x, int y, const Color4B& tint);
    // Fills the quad with colours blended between its corners (bottom-left, bottom-right, top-left,
    // top-right); alpha blends.
    void fillQuad(const Vec2& bl, const Vec2& br, const Vec2& tl, const Color4B& cbl, const Color4B& cbr,
                  const Color4B& ctl, const Color4B& ctr);

    // Rendered glyphs of the fonts text is drawn with.
    GlyphCache& glyphs() { return *_glyphs; }

private:
    template <typename Shade>
    void rasterise(const Vec2& bl, const Vec2& br, const Vec2& tl, Shade&& shade);

    int _width = 0;
    int _height = 0;
    std::vector<uint8_t> _pixels;
    ClipRect _clip;
    std::vector<ClipRect> _clipStack;
    std::unique_ptr<GlyphCache> _glyphs;
};

}  // namespace engine

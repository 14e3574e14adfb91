#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

// The software backend: the frame is an image in memory that quads are rasterised into, one pixel
// centre at a time, with bilinear sampling and straight-alpha blending. A clipping region is the
// bounding box of its parallelogram (pixels, edges rounded).
class SoftwareRenderer : public Renderer {
public:
    struct ClipRect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels, x1 and y1 excluded
        bool empty() const { return x1 <= x0 || y1 <= y0; }
    };

    SoftwareRenderer() = default;

    const char* name() const override { return "software"; }
    bool setFrameSize(int width, int height, std::string& error) override;
    const uint8_t* pixels() const { return _frame.rgba.data(); }
    size_t stride() const { return size_t(_width) * 4; }
    // The pixel at (x, y) from the top-left corner, as 0xRRGGBBAA.
    uint32_t pixelAt(int x, int y) const;

    void clear(const Color4B& color) override;

    void pushClip(const Vec2& bl, const Vec2& br, const Vec2& tl, const Vec2& tr) override;
    // The rectangle form: from (x, y), `width` by `height` pixels.
    void pushClip(float x, float y, float width, float height);
    void popClip() override;
    const ClipRect& clip() const { return _clip; }

    void drawImage(const Image& image, const QuadCorner& bl, const QuadCorner& br, const QuadCorner& tl,
                   const Color4B& tint, BlendMode blend = BlendMode::Alpha) override;
    // The image at whole pixel (x, y) (its top-left corner), unscaled.
    void blitImage(const Image& image, int x, int y, const Color4B& tint);
    void fillQuad(const Vec2& bl, const Vec2& br, const Vec2& tl, const Color4B& cbl, const Color4B& cbr,
                  const Color4B& ctl, const Color4B& ctr) override;
    void drawGlyph(const GlyphCache::Glyph& glyph, int x, int y, const Color4B& tint) override {
        blitImage(glyph.image, x, y, tint);
    }
    void drawGlyph(const GlyphCache::Glyph& glyph, const QuadCorner& bl, const QuadCorner& br,
                   const QuadCorner& tl, const Color4B& tint) override {
        drawImage(glyph.image, bl, br, tl, tint);
    }

    bool readPixels(Image& out, std::string& error) override;
    const Image* frameInMemory() const override { return _frame.empty() ? nullptr : &_frame; }

private:
    template <bool kAdditive>
    void drawImageAs(const Image& image, const QuadCorner& bl, const QuadCorner& br, const QuadCorner& tl,
                     const Color4B& tint);
    template <bool kAdditive>
    bool scaledOpaqueRow(uint8_t* d, int count, int64_t uf, int64_t duf, const uint8_t* row0, const uint8_t* row1,
                         uint32_t fy, int64_t loXf, int64_t hiXf, int hiX, const Color4B& tint, bool plainTint);
    template <typename Shade>
    void rasterise(const Vec2& bl, const Vec2& br, const Vec2& tl, Shade&& shade);

    Image _frame;
    ClipRect _clip;
    std::vector<ClipRect> _clipStack;
    // Texel rows lerped along x for the current quad's spans (see scaledOpaqueRow).
    struct SpanRow {
        uint64_t generation = 0;
        const uint8_t* row = nullptr;
        int64_t uf = 0, duf = 0;
        int count = 0;
        std::vector<uint16_t> values;
    };
    SpanRow _spanRows[2];
    uint64_t _drawGeneration = 0;
    std::vector<uint8_t> _spanTexels;
};

}  // namespace engine

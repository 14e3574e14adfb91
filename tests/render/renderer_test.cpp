// The rasteriser on its own: coverage of quads, texture sampling, blending, clipping, quantisation,
// PNG files and glyphs.
#include "engine/render/software/SoftwareRenderer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "../support/TestImages.h"
#include "engine/render/GlyphCache.h"
#include "engine/render/Image.h"

namespace {

using namespace engine;

// Opaque black, with red in the top byte and alpha in the lowest. New frames start in this colour,
// which is what lets inked find drawn pixels.
constexpr uint32_t kBlack = 0x000000ff;

SoftwareRenderer frame(int w, int h) {
    SoftwareRenderer r;
    std::string error;
    EXPECT_TRUE(r.setFrameSize(w, h, error)) << error;
    return r;
}

// A w x h image whose texel (x, y) is (x*16, y*16, 0, 255), so every texel is recognisable.
Image ramp(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are stored top to bottom with four bytes a texel. In a 4-wide image texel (1,
            // 2) starts at byte (2 * 4 + 1) * 4 = 36. The colours stay distinct up to 16 texels a
            // side; beyond that x * 16 wraps in a byte.
            uint8_t* p = img.rgba.data() + (size_t(y) * w + x) * 4;
            p[0] = uint8_t(x * 16), p[1] = uint8_t(y * 16), p[2] = 0, p[3] = 255;
        }
    return img;
}

uint32_t rgba(int r, int g, int b, int a = 255) {
    // Each part is made unsigned before the shift, since 255 shifted left by 24 does not fit a
    // signed int.
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | uint32_t(a);
}

// The pixels in the frame that differ from black.
std::vector<std::pair<int, int>> inked(const SoftwareRenderer& r) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            if (r.pixelAt(x, y) != kBlack) out.emplace_back(x, y);
    return out;
}

// An axis-aligned quad over pixels [x0, x1) x [y0, y1), texture points from (u0, v0) to (u1, v1).
void drawRect(SoftwareRenderer& r, const Image& img, float x0, float y0, float x1, float y1, float u0 = 0,
              float v0 = 0, float u1 = 1, float v1 = 1, Color4B tint = {}) {
    r.drawImage(img, QuadCorner{{x0, y1}, u0, v1}, QuadCorner{{x1, y1}, u1, v1}, QuadCorner{{x0, y0}, u0, v0},
                tint);
}

TEST(RendererTest, SolidQuadsCoverExactlyTheirPixelsAndBlend) {
    SoftwareRenderer r = frame(8, 8);
    const Color4B red{255, 0, 0, 255};
    r.fillQuad({2, 6}, {5, 6}, {2, 3}, red, red, red, red);
    const auto ink = inked(r);
    ASSERT_EQ(ink.size(), 9u);  // 3 x 3 pixels, no more
    for (auto [x, y] : ink) {
        EXPECT_TRUE(x >= 2 && x < 5 && y >= 3 && y < 6) << x << "," << y;
        EXPECT_EQ(r.pixelAt(x, y), rgba(255, 0, 0));
    }
    // Half-transparent white over red and over black.
    const Color4B half{255, 255, 255, 128};
    r.fillQuad({0, 8}, {8, 8}, {0, 0}, half, half, half, half);
    EXPECT_EQ(r.pixelAt(3, 4), rgba(255, 128, 128));
    EXPECT_EQ(r.pixelAt(0, 0), rgba(128, 128, 128));
    // A quad with no area draws nothing.
    SoftwareRenderer empty = frame(4, 4);
    empty.fillQuad({1, 1}, {3, 1}, {2, 1}, red, red, red, red);
    EXPECT_TRUE(inked(empty).empty());
}

TEST(RendererTest, TexturesMapThroughQuadsUnscaledFlippedTurnedAndScaled) {
    const Image img = ramp(4, 4);
    {
        SCOPED_TRACE("unscaled: texel for pixel, no blur");
        SoftwareRenderer r = frame(8, 8);
        drawRect(r, img, 2, 1, 6, 5);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(r.pixelAt(2 + x, 1 + y), rgba(x * 16, y * 16, 0));
        EXPECT_EQ(inked(r).size(), 16u - 1);  // texel (0,0) is black itself
    }
    {
        SCOPED_TRACE("flipped horizontally by the texture points");
        SoftwareRenderer r = frame(4, 4);
        drawRect(r, img, 0, 0, 4, 4, 1, 0, 0, 1);
        EXPECT_EQ(r.pixelAt(0, 2), rgba(48, 32, 0));
        EXPECT_EQ(r.pixelAt(3, 2), rgba(0, 32, 0));
    }
    {
        SCOPED_TRACE("turned a quarter clockwise on screen");
        SoftwareRenderer r = frame(4, 4);
        // The image's top edge runs down the quad's right side.
        r.drawImage(img, QuadCorner{{0, 4}, 1, 0}, QuadCorner{{4, 4}, 1, 1}, QuadCorner{{0, 0}, 0, 0}, {});
        EXPECT_EQ(r.pixelAt(0, 0), rgba(0, 0, 0));
        EXPECT_EQ(r.pixelAt(3, 0), rgba(0, 48, 0));
        EXPECT_EQ(r.pixelAt(0, 3), rgba(48, 0, 0));
    }
    {
        SCOPED_TRACE("a sub-rectangle scaled up never samples its neighbours");
        SoftwareRenderer r = frame(16, 16);
        drawRect(r, img, 0, 0, 16, 16, 0.25f, 0.25f, 0.5f, 0.5f);  // texel (1,1) only
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(r.pixelAt(x, y), rgba(16, 16, 0)) << x << "," << y;
    }
    {
        SCOPED_TRACE("scaled up: bilinear between texel centres");
        SoftwareRenderer r = frame(8, 2);
        Image two = ramp(2, 1);  // red 0 and 16
        drawRect(r, two, 0, 0, 8, 2);
        EXPECT_EQ(r.pixelAt(0, 0) >> 24, 0u);
        EXPECT_EQ(r.pixelAt(7, 0) >> 24, 16u);
        for (int x = 1; x < 8; ++x) EXPECT_GE(r.pixelAt(x, 0) >> 24, r.pixelAt(x - 1, 0) >> 24);
    }
}

// Noise texels; alpha from `alphas` in turn (0 for opaque all through).
Image noise(int w, int h, unsigned seed, std::vector<uint8_t> alphas = {}) {
    Image img;
    img.width = w, img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < img.rgba.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        img.rgba[i] = uint8_t(seed >> 16);
        if (i % 4 == 3) img.rgba[i] = alphas.empty() ? 255 : alphas[(i / 4) % alphas.size()];
    }
    return img;
}

// Upright quads take span loops of their own (a copy or blend of whole texels when unscaled, rows
// lerped once per texel row when scaled and opaque); they must give the per-pixel sampling's pixels.
TEST(RendererTest, UprightSpansDrawThePixelsOfPerPixelSampling) {
    const Image ground = noise(40, 30, 1);
    const Color4B tints[] = {{255, 255, 255, 255}, {200, 120, 255, 180}};
    {
        SCOPED_TRACE("unscaled on whole pixels: the same as blitting each texel");
        const Image img = noise(13, 9, 2, {255, 0, 128, 255, 1, 254});
        for (const Color4B& tint : tints)
            for (auto [x, y] : {std::pair{3, 4}, {-5, -2}, {35, 25}}) {
                SoftwareRenderer drawn = frame(40, 30), blitted = frame(40, 30);
                for (SoftwareRenderer* r : {&drawn, &blitted}) {
                    r->blitImage(ground, 0, 0, {255, 255, 255, 255});
                    r->pushClip(1.f, 2.f, 36.f, 26.f);
                }
                drawRect(drawn, img, float(x), float(y), float(x + 13), float(y + 9), 0, 0, 1, 1, tint);
                blitted.blitImage(img, x, y, tint);
                for (int py = 0; py < 30; ++py)
                    for (int px = 0; px < 40; ++px)
                        ASSERT_EQ(drawn.pixelAt(px, py), blitted.pixelAt(px, py)) << px << "," << py;
            }
    }
    {
        SCOPED_TRACE("scaled and opaque: the same as where one texel column is not");
        // The last column at alpha 254 sends every row's span to the per-pixel loop; pixels that
        // sample only opaque texels must come out the same either way.
        constexpr int W = 10, H = 7;
        const Image opaque = noise(W, H, 3);
        Image seeThrough = opaque;
        for (int y = 0; y < H; ++y) seeThrough.rgba[(size_t(y) * W + W - 1) * 4 + 3] = 254;
        struct Quad {
            float x0, y0, x1, y1;
        };
        for (const Quad& q : {Quad{0.3f, 0.6f, 37.7f, 29.2f}, Quad{2, 3, 7.5f, 6}, Quad{-4.2f, 1, 30, 23.9f}})
            for (const Color4B& tint : tints)
                for (BlendMode mode : {BlendMode::Alpha, BlendMode::Additive}) {
                    SoftwareRenderer fast = frame(40, 30), slow = frame(40, 30);
                    for (SoftwareRenderer* r : {&fast, &slow}) r->blitImage(ground, 0, 0, {255, 255, 255, 255});
                    auto draw = [&](SoftwareRenderer& r, const Image& img) {
                        r.drawImage(img, QuadCorner{{q.x0, q.y1}, 0, 1}, QuadCorner{{q.x1, q.y1}, 1, 1},
                                    QuadCorner{{q.x0, q.y0}, 0, 0}, tint, mode);
                    };
                    draw(fast, opaque);
                    draw(slow, seeThrough);
                    // Pixels left of the second-to-last texel column's centre sample no further.
                    const float edge = q.x0 + (q.x1 - q.x0) * (float(W) - 1.5f) / float(W);
                    for (int py = 0; py < 30; ++py)
                        for (int px = 0; float(px) + 1.f < edge; ++px)
                            ASSERT_EQ(fast.pixelAt(px, py), slow.pixelAt(px, py)) << px << "," << py;
                }
    }
}

// Whatever a node's transform makes of a quad (huge, NaN, a sliver showing a whole texture), drawing
// stays within the frame and its arithmetic in range.
TEST(RendererTest, ExtremeQuadsDrawOnlyWhatLiesInTheFrame) {
    const Image img = ramp(4, 4);
    const float huge = 1e30f, nan = std::nanf("");
    SoftwareRenderer r = frame(8, 8);
    drawRect(r, img, -huge, -huge, huge, huge);  // covers the frame: every pixel drawn, no overflow
    EXPECT_EQ(inked(r).size(), 64u);
    SoftwareRenderer n = frame(8, 8);
    drawRect(n, img, nan, 0, 4, 4);
    drawRect(n, img, 0, 0, 4, 4, nan, 0, 1, 1);
    n.fillQuad({0, nan}, {4, 4}, {0, 0}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255},
               {255, 0, 0, 255});
    n.pushClip(nan, -huge, huge, huge);
    n.popClip();
    SoftwareRenderer s = frame(8, 8);
    drawRect(s, img, 0, 0, 8, 8, 0, 0, 1e9f, 1e9f);  // a thousand million texels a pixel: the edge texel
    EXPECT_EQ(s.pixelAt(7, 7), rgba(48, 48, 0));
}

TEST(RendererTest, TintOpacityAndTransparentTexels) {
    Image img;
    img.width = 2, img.height = 1;
    img.rgba = {200, 100, 50, 255, 255, 255, 255, 0};  // opaque, then fully transparent
    SoftwareRenderer r = frame(2, 1);
    r.clear(Color4B{0, 0, 255, 255});
    drawRect(r, img, 0, 0, 2, 1, 0, 0, 1, 1, Color4B{255, 128, 0, 255});
    EXPECT_EQ(r.pixelAt(0, 0), rgba(200, 50, 0));
    EXPECT_EQ(r.pixelAt(1, 0), rgba(0, 0, 255));  // nothing of a transparent texel shows
    r.clear(Color4B{0, 0, 0, 255});
    drawRect(r, img, 0, 0, 2, 1, 0, 0, 1, 1, Color4B{255, 255, 255, 0});
    EXPECT_TRUE(inked(r).empty());
    drawRect(r, img, 0, 0, 2, 1, 0, 0, 1, 1, Color4B{255, 255, 255, 51});
    EXPECT_EQ(r.pixelAt(0, 0), rgba(40, 20, 10));
}

TEST(RendererTest, ClippingNestsAndClearsWithTheFrame) {
    SoftwareRenderer r = frame(10, 10);
    const Color4B white{255, 255, 255, 255};
    r.pushClip(2, 2, 6, 6);
    r.pushClip(4, 0, 10, 10);  // only [4,8) x [2,8) is left
    r.fillQuad({0, 10}, {10, 10}, {0, 0}, white, white, white, white);
    EXPECT_EQ(inked(r).size(), 4u * 6u);
    EXPECT_EQ(r.pixelAt(3, 3), kBlack);
    EXPECT_NE(r.pixelAt(4, 3), kBlack);
    r.popClip();
    r.fillQuad({0, 3}, {10, 3}, {0, 2}, white, white, white, white);  // row 2, within [2,8)
    EXPECT_NE(r.pixelAt(2, 2), kBlack);
    EXPECT_EQ(r.pixelAt(9, 2), kBlack);
    r.clear(Color4B{0, 0, 0, 255});  // a new frame drops every clip
    r.fillQuad({0, 10}, {10, 10}, {0, 0}, white, white, white, white);
    EXPECT_EQ(inked(r).size(), 100u);
}

// Each channel is cut to its bit count and spread back over 0 to 255. In five bits 0x7f becomes 15
// of 31, which returns as 0x7b; in six bits it becomes 31 of 63, which returns as 0x7d. One alpha
// bit splits between 0x7f and 0x80. With no alpha bits the pixel turns opaque, and when the last
// flag is set the colour turns white and only alpha is kept.
TEST(RendererTest, QuantisingKeepsTheBitsOfEachPixelFormat) {
    const struct {
        ChannelBits bits;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {{4, 4, 4, 4, false}, {0x12, 0x7f, 0xff, 0x88}, {0x11, 0x77, 0xff, 0x88}},
        {{5, 6, 5, 0, false}, {0x12, 0x7f, 0xff, 0x10}, {0x10, 0x7d, 0xff, 0xff}},
        {{5, 5, 5, 1, false}, {0x12, 0x7f, 0x00, 0x7f}, {0x10, 0x7b, 0x00, 0x00}},
        {{5, 5, 5, 1, false}, {0x12, 0x7f, 0x00, 0x80}, {0x10, 0x7b, 0x00, 0xff}},
        {{8, 8, 8, 8, false}, {0x12, 0x7f, 0xff, 0x88}, {0x12, 0x7f, 0xff, 0x88}},
        {{0, 0, 0, 8, true}, {0x12, 0x7f, 0xff, 0x88}, {0xff, 0xff, 0xff, 0x88}},
    };
    for (const auto& c : cases) {
        Image img;
        img.width = img.height = 1;
        img.rgba = c.in;
        quantise(img, c.bits);
        EXPECT_EQ(img.rgba, c.out) << c.bits.r << c.bits.g << c.bits.b << c.bits.a;
    }
}

TEST(PngDecodeTest, DeclaredSizeIsBoundedAndShortFilesFailOnTheirRows) {
    struct Case {
        png_uint_32 w, h, rows;
        bool ok;
        const char* error;
    } cases[] = {
        {kMaxTextureSize, 2, 2, true, ""},
        {16384, 16384, 64, false, "above"},  // a few KB claiming a GiB of pixels
        {kMaxTextureSize + 1, 1, 1, false, "above"},
        {1, kMaxTextureSize + 1, 1, false, "above"},
        {kMaxTextureSize, kMaxTextureSize, 64, false, "image data"},  // valid size, cut after 64 rows
        {kMaxTextureSize, kMaxTextureSize, 1, false, "image data"},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> bytes = testsupport::pngWithRows(c.w, c.h, c.rows);
        ASSERT_FALSE(bytes.empty());
        Image img;
        std::string error;
        EXPECT_EQ(decodePng(bytes.data(), bytes.size(), img, error), c.ok) << c.w << "x" << c.h;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (c.ok) {
            EXPECT_EQ(img.width, int(c.w));
            EXPECT_EQ(img.rgba.size(), size_t(c.w) * c.h * 4);
            EXPECT_EQ(img.rgba[5], 0x40);
        } else {
            EXPECT_TRUE(img.empty());
        }
    }
}

class RendererFileTest : public ::testing::Test {
protected:
    testsupport::TempDir folder{"citadel-render"};
    const std::string dir = folder.folder();
};

TEST_F(RendererFileTest, FramesRoundTripThroughPngAndBadFilesAreRefused) {
    SoftwareRenderer r = frame(3, 2);
    const Image img = ramp(3, 2);
    drawRect(r, img, 0, 0, 3, 2);
    std::string error;
    ASSERT_TRUE(r.writePng(dir + "f.png", error)) << error;
    std::vector<uint8_t> bytes;
    {
        FILE* f = fopen((dir + "f.png").c_str(), "rb");
        ASSERT_TRUE(f);
        int c;
        while ((c = fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
        fclose(f);
    }
    Image back;
    ASSERT_TRUE(decodePng(bytes.data(), bytes.size(), back, error)) << error;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.rgba, img.rgba);

    // Truncated data and plain text are refused with a reason.
    Image bad;
    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(decodePng(bytes.data(), bytes.size(), bad, error));
    EXPECT_FALSE(error.empty());
    const std::string text = "not an image";
    EXPECT_FALSE(decodePng(reinterpret_cast<const uint8_t*>(text.data()), text.size(), bad, error));

    error.clear();
    EXPECT_FALSE(r.writePng(dir + "missing/folder/f.png", error));
    EXPECT_FALSE(error.empty());
}

TEST(RendererTest, FrameSizesBeyondMemoryOrReasonAreRefused) {
    SoftwareRenderer r;
    std::string error;
    EXPECT_FALSE(r.setFrameSize(100000, 100000, error));
    EXPECT_NE(error.find("100000x100000"), std::string::npos) << error;
    EXPECT_EQ(r.width(), 0);
    EXPECT_FALSE(r.setFrameSize(0, 10, error));
    EXPECT_TRUE(r.setFrameSize(16, 9, error));
    EXPECT_EQ(r.pixelAt(15, 8), kBlack);
}

TEST(RendererTest, GlyphsOfTheFontDrawAtTheirSize) {
    GlyphCache glyphs;
    const std::string font = CITADEL_TEST_FONT;
    const GlyphCache::Glyph* small = glyphs.glyph(font, 12, 'H');
    const GlyphCache::Glyph* large = glyphs.glyph(font, 48, 'H');
    ASSERT_TRUE(small && large);
    EXPECT_GT(large->image.height, small->image.height * 3);
    EXPECT_GT(large->top, 0);                         // above the baseline
    EXPECT_EQ(glyphs.glyph(font, 12, 'H'), small);    // cached
    EXPECT_EQ(glyphs.glyph(font, 12, ' '), nullptr);  // nothing to draw
    EXPECT_EQ(glyphs.glyph("/no/such/font.ttf", 12, 'H'), nullptr);

    // Drawn in a colour: the ink takes it, the rest stays black.
    SoftwareRenderer r = frame(40, 40);
    r.blitImage(large->image, 4, 2, Color4B{0, 255, 0, 255});
    bool full = false;
    for (auto [x, y] : inked(r)) {
        const uint32_t p = r.pixelAt(x, y);
        EXPECT_EQ(p >> 24, 0u);
        full = full || p == rgba(0, 255, 0);
    }
    EXPECT_TRUE(full);
}

}  // namespace

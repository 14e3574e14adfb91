// The OpenGL ES backend in a real surfaceless context (Mesa's llvmpipe): the same scenes as the
// software backend within a unit of rounding, one upload per texture, one draw call per run of one
// texture, clipping by scissor and by stencil, 16-bit textures, and a context made again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/render/gl/GLContext.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/render/gl/GpuProgram.h"
#include "engine/render/software/SoftwareRenderer.h"

namespace {

using namespace engine;

class GLRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(GLContext::createHeadless(error)) << error;
    }
    // Runs after the locals of the test body are gone, so renderers are destroyed while a context
    // still exists.
    void TearDown() override { GLContext::destroy(); }

    // Finishes the frame before reading, so that draws still being batched are in the picture. A
    // failed read is recorded but does not stop the test, since ASSERT cannot be used in a
    // function that returns a value.
    static Image frameOf(Renderer& r) {
        Image out;
        std::string error;
        r.finishFrame();
        EXPECT_TRUE(r.readPixels(out, error)) << error;
        return out;
    }
    // Packs a pixel as 0xRRGGBBAA, so opaque green is 0x00ff00ff. The coordinates must lie inside
    // the image; nothing checks them.
    static uint32_t at(const Image& image, int x, int y) {
        const uint8_t* p = image.rgba.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
};

// A w x h image of distinct texels, half of them translucent.
Image pattern(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.rgba.data() + (size_t(y) * w + x) * 4;
            // Ramps from 0 to 255 across the image: for a width of 8, x = 1 gives 36 and x = 7
            // gives 255. The max() keeps a side of one pixel from dividing by zero.
            p[0] = uint8_t(x * 255 / std::max(1, w - 1)), p[1] = uint8_t(y * 255 / std::max(1, h - 1));
            // Blue wraps past 255: in an 8 x 8 image the last texel has 14 * 20 = 280, stored as
            // 24. Alpha alternates like a chessboard between 96 and 255.
            p[2] = uint8_t((x + y) * 20), p[3] = uint8_t((x + y) % 2 ? 255 : 96);
        }
    return img;
}

// Draws an upright rectangle. The frame's y runs down, so y1 is the bottom edge, and the corners
// go in as bottom left, bottom right, top left; the fourth follows from these three.
void drawRect(Renderer& r, const Image& img, float x0, float y0, float x1, float y1, float u0 = 0,
              float v0 = 0, float u1 = 1, float v1 = 1, Color4B tint = {},
              BlendMode blend = BlendMode::Alpha) {
    r.drawImage(img, QuadCorner{{x0, y1}, u0, v1}, QuadCorner{{x1, y1}, u1, v1}, QuadCorner{{x0, y0}, u0, v0},
                tint, blend);
}

TEST_F(GLRendererTest, ScenesMatchTheSoftwareBackend) {
    const Image img = pattern(8, 8);
    GlyphCache glyphs;
    // The scenes hold this pointer by reference and dereference it, so the cache stays in scope
    // until they have run, and a missing glyph ends the test here.
    const GlyphCache::Glyph* glyph = glyphs.glyph(CITADEL_TEST_FONT, 20, 'R');
    ASSERT_TRUE(glyph);
    const struct {
        const char* name;
        std::function<void(Renderer&)> draw;
    } scenes[] = {
        {"solid and gradient quads",
         [](Renderer& r) {
             r.fillQuad({2, 30}, {30, 30}, {2, 4}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                        {255, 255, 255, 255});
             const Color4B half{255, 255, 255, 128};
             r.fillQuad({0, 40}, {40, 40}, {0, 20}, half, half, half, half);
         }},
        {"an image unscaled, scaled, tinted and turned",
         [&](Renderer& r) {
             drawRect(r, img, 1, 1, 9, 9);
             // Stretches 8 x 8 texels to 24 x 16 pixels, three times across and twice down, with a
             // tint that is itself translucent.
             drawRect(r, img, 10, 2, 34, 18, 0, 0, 1, 1, Color4B{255, 200, 100, 200});
             // The edges (16, -8) and (-8, -16) are at right angles and equally long, so this is a
             // square turned and scaled, not a skewed one.
             r.drawImage(img, QuadCorner{{20, 38}, 0, 1}, QuadCorner{{36, 30}, 1, 1},
                         QuadCorner{{12, 22}, 0, 0}, {});
         }},
        {"a frame of an image scaled up samples only its own texels",
         [&](Renderer& r) { drawRect(r, img, 0, 0, 40, 40, 0.25f, 0.25f, 0.5f, 0.5f); }},
        {"added light",
         [&](Renderer& r) {
             // An opaque, dark ground first, so that the added light has something to add to.
             r.fillQuad({0, 40}, {40, 40}, {0, 0}, {60, 20, 20, 255}, {60, 20, 20, 255}, {60, 20, 20, 255},
                        {60, 20, 20, 255});
             drawRect(r, img, 4, 4, 36, 36, 0, 0, 1, 1, Color4B{255, 255, 255, 180}, BlendMode::Additive);
         }},
        {"glyphs upright and turned",
         [&](Renderer& r) {
             r.drawGlyph(*glyph, 3, 2, Color4B{255, 220, 0, 255});
             const float w = float(glyph->image.width), h = float(glyph->image.height);
             // The edges are (w, -0.3w) and (0.3h, -h), again at right angles, so the glyph is
             // turned without being skewed.
             r.drawGlyph(*glyph, QuadCorner{{20, 38}, 0, 1}, QuadCorner{{20 + w, 38 - w * 0.3f}, 1, 1},
                         QuadCorner{{20 + h * 0.3f, 38 - h}, 0, 0}, Color4B{0, 255, 255, 200});
         }},
        {"an upright clip",
         [](Renderer& r) {
             r.pushClip({5, 30}, {25, 30}, {5, 10}, {25, 10});
             r.fillQuad({0, 40}, {40, 40}, {0, 0}, {0, 200, 0, 255}, {0, 200, 0, 255}, {0, 200, 0, 255},
                        {0, 200, 0, 255});
             r.popClip();
             // Lies wholly outside the clip, which covers x 5 to 25 and y 10 to 30, so it shows
             // only if popClip() really lifted it.
             r.fillQuad({30, 40}, {40, 40}, {30, 30}, {200, 0, 0, 255}, {200, 0, 0, 255}, {200, 0, 0, 255},
                        {200, 0, 0, 255});
         }},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        // Both renderers are new for each scene, so no clip, texture or pixel carries over from
        // the one before.
        SoftwareRenderer software;
        GLRenderer gl(GLRenderer::Target::Offscreen);
        std::string error;
        ASSERT_TRUE(software.setFrameSize(40, 40, error)) << error;
        ASSERT_TRUE(gl.setFrameSize(40, 40, error)) << error;
        for (Renderer* r : {static_cast<Renderer*>(&software), static_cast<Renderer*>(&gl)}) {
            r->clear(Color4B{10, 20, 30, 255});
            scene.draw(*r);
        }
        const Image a = frameOf(software), b = frameOf(gl);
        int worst = 0;
        size_t off = 0;
        for (size_t i = 0; i < a.rgba.size(); ++i) {
            const int d = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
            worst = std::max(worst, d);
            // Counts channel values, not pixels: a difference of up to 2 passes as rounding, and
            // the 12 allowed below amount to three pixels wrong in all four channels.
            off += d > 2;
        }
        // A quad's edge may fall on either side of a pixel centre that lies exactly on it.
        EXPECT_LE(off, 12u) << "worst channel difference " << worst;
    }
}

TEST_F(GLRendererTest, TexturesUploadOnceAndEachRunOfOneTextureIsOneDrawCall) {
    const Image a = pattern(4, 4), b = pattern(6, 6);
    GLRenderer gl(GLRenderer::Target::Offscreen);
    std::string error;
    ASSERT_TRUE(gl.setFrameSize(64, 64, error)) << error;
    for (int frame = 0; frame < 2; ++frame) {
        gl.clear(Color4B{0, 0, 0, 255});
        // x stays between 0 and 59, so the right edge is at most 63 and each quad lies inside the
        // frame. All 100 share a texture and follow one another, which makes them one draw call.
        for (int i = 0; i < 100; ++i) drawRect(gl, a, float(i % 60), 0, float(i % 60 + 4), 4);
        for (int i = 0; i < 3; ++i) drawRect(gl, b, 0, 10, 6, 16);
        // The first texture again, but b was drawn in between. Joining this quad to the first run
        // would change the drawing order, so it counts as a third call.
        drawRect(gl, a, 0, 20, 4, 24);
        gl.fillQuad({0, 40}, {8, 40}, {0, 32}, {}, {}, {}, {});
        gl.finishFrame();
        EXPECT_EQ(gl.stats().drawCalls, 4u) << "a, b, a, then the coloured quad";
        // The second frame finds both textures in place. The figures are per frame, or the draw
        // calls above would have grown to 8.
        EXPECT_EQ(gl.stats().textureUploads, frame == 0 ? 2u : 0u);
    }
    // Drawn in another frame: the texture stays with the image.
    GLRenderer other(GLRenderer::Target::Offscreen);
    ASSERT_TRUE(other.setFrameSize(8, 8, error)) << error;
    drawRect(other, a, 0, 0, 4, 4);
    EXPECT_EQ(other.stats().textureUploads, 0u);
}

TEST_F(GLRendererTest, ATurnedClipIsItsParallelogramAndNestedClipsPopBack) {
    GLRenderer gl(GLRenderer::Target::Offscreen);
    std::string error;
    ASSERT_TRUE(gl.setFrameSize(40, 40, error)) << error;
    gl.clear(Color4B{0, 0, 0, 255});
    const Color4B white{255, 255, 255, 255};
    // A square turned by 45 degrees about (20, 20): a diamond.
    gl.pushClip({20, 36}, {36, 20}, {4, 20}, {20, 4});
    gl.pushClip({0, 22}, {40, 22}, {0, 0}, {40, 0});  // and the upper part of the frame
    // Covers the whole frame, so the white pixels are exactly what the two clips together let
    // through.
    gl.fillQuad({0, 40}, {40, 40}, {0, 0}, white, white, white, white);
    gl.popClip();
    gl.popClip();
    gl.fillQuad({0, 40}, {2, 40}, {0, 38}, white, white, white, white);
    const Image f = frameOf(gl);
    const uint32_t on = 0xffffffff, off = 0x000000ff;
    // A point is in the diamond when |x - 20| + |y - 20| is at most 16. (20, 10) gives 10 and lies
    // above y = 22, so it is lit; (6, 6) gives 28; (20, 30) gives 10 but is below 22.
    EXPECT_EQ(at(f, 20, 10), on);
    EXPECT_EQ(at(f, 6, 6), off) << "inside the bounding box, outside the diamond";
    EXPECT_EQ(at(f, 20, 30), off) << "inside the diamond, outside the inner clip";
    EXPECT_EQ(at(f, 1, 39), on) << "after both pops nothing clips";
}

TEST_F(GLRendererTest, SixteenBitTexturesKeepFourBitsAChannel) {
    Image img = pattern(4, 4);
    quantise(img, ChannelBits{4, 4, 4, 4, false});
    // A four-bit value v widens to v * 17, so 15 becomes 255 and each channel has to be a multiple
    // of 17.
    for (auto& c : img.rgba) EXPECT_EQ(c % 17, 0) << "four bits, widened";
    // Starts at the first alpha byte and steps a texel at a time. 255 is 15 * 17, so alpha still
    // fits in four bits.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;  // opaque: no premultiplying
    GLRenderer gl(GLRenderer::Target::Offscreen);
    std::string error;
    ASSERT_TRUE(gl.setFrameSize(4, 4, error)) << error;
    gl.clear(Color4B{0, 0, 0, 255});
    // One texel falls on each pixel and nothing shows through, so the frame must equal the image
    // byte for byte, without a tolerance.
    drawRect(gl, img, 0, 0, 4, 4);
    const Image f = frameOf(gl);
    EXPECT_EQ(f.rgba, img.rgba);
}

// A game's program draws the node's images from the node's space (u_mvp carries the node's transform)
// with the uniforms scripts set; once cleared, the engine's own program draws again.
TEST_F(GLRendererTest, AGameProgramDrawsTheNodesImagesWithItsUniforms) {
    const auto& gl = GLContext::get()->gl();
    const char* vertex =
        "attribute vec4 a_position; attribute vec2 a_texCoord; attribute vec4 a_color; uniform mat4 u_mvp;\n"
        "varying vec2 v_texCoord;\n"
        "void main() { gl_Position = u_mvp * a_position; v_texCoord = a_texCoord; }\n";
    const char* fragment =
        "precision mediump float; uniform sampler2D u_texture; uniform vec4 u_tint; varying vec2 "
        "v_texCoord;\n"
        "void main() { gl_FragColor = u_tint * texture2D(u_texture, v_texCoord).a; }\n";
    const GLuint program = gl.CreateProgram();
    for (auto [kind, source] :
         {std::pair{GLenum(GL_VERTEX_SHADER), vertex}, {GLenum(GL_FRAGMENT_SHADER), fragment}}) {
        const GLuint shader = gl.CreateShader(kind);
        gl.ShaderSource(shader, 1, &source, nullptr);
        gl.CompileShader(shader);
        gl.AttachShader(program, shader);
        // The shader is attached, so this only marks it; GL frees it when the program goes.
        gl.DeleteShader(shader);
    }
    // Locations bound here take effect at the next link, so this has to come before LinkProgram().
    // Binding a_color is allowed although the shader does not use it.
    gl.BindAttribLocation(program, GpuProgram::kPositionAttribute, "a_position");
    gl.BindAttribLocation(program, GpuProgram::kTexCoordAttribute, "a_texCoord");
    gl.BindAttribLocation(program, GpuProgram::kColorAttribute, "a_color");
    gl.LinkProgram(program);
    GLint linked = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    GpuProgram game;
    game.name = "shader/tint";
    game.object = program;
    // Ties the program to the context it was made in; after a new context its object number would
    // mean nothing.
    game.generation = GLContext::get()->generation();
    // Uniform locations exist only once the program is linked.
    game.mvp = gl.GetUniformLocation(program, "u_mvp");
    game.texture = gl.GetUniformLocation(program, "u_texture");
    GpuProgram::Uniform tint;
    tint.location = gl.GetUniformLocation(program, "u_tint");
    tint.floats = 4;
    tint.f[1] = tint.f[3] = 1.f;  // opaque green
    game.uniforms.push_back(tint);

    Image white;
    white.width = white.height = 2;
    white.rgba.assign(16, 255);
    GLRenderer r(GLRenderer::Target::Offscreen);
    std::string error;
    ASSERT_TRUE(r.setFrameSize(40, 40, error)) << error;
    r.clear(Color4B{0, 0, 0, 255});
    // A node at (10, 10) scaled by 2, the frame's y running down: its 4x4 content covers [10, 18).
    const AffineTransform node{2.f, 0.f, 0.f, -2.f, 10.f, 18.f};
    // The state holds a pointer to game, which therefore has to outlive the draws made with it.
    r.setProgram(ProgramState{&game, node, 1.5f});
    drawRect(r, white, 10, 10, 18, 18);
    r.setProgram(ProgramState{});
    drawRect(r, white, 20, 10, 28, 18);
    const Image f = frameOf(r);
    // The shader multiplies the tint by the texture's alpha alone, so the white image comes out in
    // the tint's green.
    EXPECT_EQ(at(f, 14, 14), 0x00ff00ffu) << "the game's program";
    EXPECT_EQ(at(f, 9, 14), 0x000000ffu);
    EXPECT_EQ(at(f, 24, 14), 0xffffffffu) << "the engine's own";
    gl.DeleteProgram(program);
}

// After the context is made again (a lost context), the renderer builds itself anew and uploads its
// textures again.
TEST_F(GLRendererTest, AContextMadeAgainIsDrawnIntoAsBefore) {
    const Image img = pattern(4, 4);
    GLRenderer gl(GLRenderer::Target::Offscreen);
    std::string error;
    ASSERT_TRUE(gl.setFrameSize(8, 8, error)) << error;
    // Uses the same renderer and image each time, so the second call has to cope with GL objects
    // that went with the old context.
    auto draw = [&] {
        gl.clear(Color4B{0, 0, 0, 255});
        drawRect(gl, img, 2, 2, 6, 6);
        return frameOf(gl);
    };
    const Image before = draw();
    // The renderer is kept alive on purpose across this; only the context under it is replaced.
    GLContext::destroy();
    ASSERT_TRUE(GLContext::createHeadless(error)) << error;
    const Image after = draw();
    // The image had been uploaded before, but into the old context, so it has to go up once more.
    EXPECT_EQ(gl.stats().textureUploads, 1u);
    EXPECT_EQ(before.rgba, after.rgba);
}

}  // namespace

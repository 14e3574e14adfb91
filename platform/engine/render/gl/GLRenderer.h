#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/gl/GLES.h"

namespace engine {

// The OpenGL ES 2 backend, drawing in the run's GLContext into an offscreen framebuffer (snapshots) or
// the window's. Quads are queued and drawn in one call per run of the same program, texture and blend;
// an image's texture is uploaded once (at its pixel format's depth: RGBA 4-4-4-4 for "rgba4444") and kept
// with the image; glyphs are packed into alpha atlas pages. Textures and vertex colours are premultiplied
// and blended as such, so filtering matches the software backend's. A node's game program draws its
// images, given in the node's space with the node's transform in u_mvp. An upright clip is a scissor, a
// turned one a stencil inside the scissor of its bounding box.
class GLRenderer : public Renderer {
public:
    enum class Target { Offscreen, Window };

    // Where every program takes a_position, a_texCoord and a_color (GpuProgram's), and the engine's
    // textured and text programs their own a_texRect.
    static constexpr GLuint kPositionAttribute = 0, kTexCoordAttribute = 1, kColorAttribute = 2,
                            kTexRectAttribute = 3;

    explicit GLRenderer(Target target);
    ~GLRenderer() override;

    const char* name() const override { return "gl"; }
    bool runsPrograms() const override { return true; }
    // Needs the run's context; makes the programs, buffers and (offscreen) framebuffer.
    bool setFrameSize(int width, int height, std::string& error) override;

    void clear(const Color4B& color) override;
    void pushClip(const Vec2& bl, const Vec2& br, const Vec2& tl, const Vec2& tr) override;
    void popClip() override;
    void drawImage(const Image& image, const QuadCorner& bl, const QuadCorner& br, const QuadCorner& tl,
                   const Color4B& tint, BlendMode blend = BlendMode::Alpha) override;
    void fillQuad(const Vec2& bl, const Vec2& br, const Vec2& tl, const Color4B& cbl, const Color4B& cbr,
                  const Color4B& ctl, const Color4B& ctr) override;
    void drawGlyph(const GlyphCache::Glyph& glyph, int x, int y, const Color4B& tint) override;
    void drawGlyph(const GlyphCache::Glyph& glyph, const QuadCorner& bl, const QuadCorner& br,
                   const QuadCorner& tl, const Color4B& tint) override;
    void finishFrame() override;
    bool readPixels(Image& out, std::string& error) override;

    // The frame's projection (frame pixels, y down, to clip space), column-major, as u_mvp takes it.
    const float* projection() const { return _projection; }

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
        float rect[4];  // the texture points a textured quad samples within (texel centres)
    };
    enum Program { kTextured, kColoured, kText, kProgramCount, kGame = kProgramCount };
    struct Clip {
        int x0, y0, x1, y1;  // the scissor, frame pixels, y down
        bool stencil;
        Vec2 corners[4];
    };
    struct AtlasSlot {
        int page, x, y;
    };
    struct Shelf {
        int y, height, x;
    };

    bool build(std::string& error);
    void release();
    bool ready();
    void batch(Program program, GLuint texture, BlendMode blend);
    void quad(const Vertex& bl, const Vertex& br, const Vertex& tl);
    void flush();
    void applyClip();
    void stencilQuad(const Clip& clip, GLenum op, int level);
    GLuint textureOf(const Image& image);
    const AtlasSlot* atlasSlot(const GlyphCache::Glyph& glyph);

    Target _target;
    const gl::Functions* _gl = nullptr;
    uint64_t _generation = 0;  // of the context the objects below were made in
    GLuint _programs[kProgramCount] = {};
    GLuint _vertexBuffer = 0, _indexBuffer = 0;
    GLuint _framebuffer = 0, _colorBuffer = 0, _stencilBuffer = 0;
    int _maxTexture = 0;
    float _projection[16] = {};

    std::vector<Vertex> _vertices;
    Program _program = kTextured;
    GLuint _texture = 0;
    BlendMode _blend = BlendMode::Alpha;
    ProgramState _game;  // the game's program the queued quads are drawn with (kGame)

    std::vector<Clip> _clips;
    int _stencilLevel = 0;

    std::vector<GLuint> _atlasPages;
    std::vector<Shelf> _shelves;  // of the last page
    std::unordered_map<const GlyphCache::Glyph*, AtlasSlot> _atlas;
    bool _failed = false;
};

}  // namespace engine

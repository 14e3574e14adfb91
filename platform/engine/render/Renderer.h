#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Types.h"
#include "engine/render/GlyphCache.h"
#include "engine/render/Image.h"

namespace engine {

struct GpuProgram;

// A corner of a drawn quad: where it lands in the frame (pixels, y down) and the texture point it shows
// (0..1 of the image's width and height, v down).
struct QuadCorner {
    Vec2 position;
    float u = 0.f;
    float v = 0.f;
};

// How a quad's colour meets the frame: source-over with straight alpha, or added to it (glows, light).
enum class BlendMode { Alpha, Additive };

// The program a node's images are drawn with: a game's (null: the backend's own), the node's transform
// (a_position is given in the node's space, u_mvp takes it to clip space) and the run's time (u_time).
struct ProgramState {
    const GpuProgram* program = nullptr;
    AffineTransform nodeToFrame;
    float time = 0.f;
};

// What the scene draws through: an opaque frame of RGBA pixels (rows top to bottom) that textured and
// coloured quads and glyphs are blended into under a stack of clipping regions. Quads are parallelograms
// given by three corners (bottom-left, bottom-right, top-left), which is what an affine node transform
// makes of a rectangle. Backends: software/ (a frame buffer in memory) and gl/ (OpenGL ES 2). Main
// thread only.
class Renderer {
public:
    // Work a frame cost the backend, counted from clear(): draw calls issued and textures uploaded.
    struct Stats {
        unsigned drawCalls = 0;
        unsigned textureUploads = 0;
        unsigned glyphUploads = 0;  // glyphs added to an atlas
    };

    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // "software" or "gl".
    virtual const char* name() const = 0;

    // Sizes the frame; false (and no frame) when it cannot be had, with the reason in `error`.
    virtual bool setFrameSize(int width, int height, std::string& error) = 0;
    int width() const { return _width; }
    int height() const { return _height; }

    // Starts a frame: fills it whole and drops every clipping region.
    virtual void clear(const Color4B& color) = 0;

    // Further drawing is limited to the parallelogram with these corners, within the current clipping.
    virtual void pushClip(const Vec2& bl, const Vec2& br, const Vec2& tl, const Vec2& tr) = 0;
    virtual void popClip() = 0;

    // Draws the image through the quad, each texel multiplied by `tint` (its alpha is the opacity).
    // The texture is sampled bilinearly, never outside the rectangle the corners' texture points span.
    virtual void drawImage(const Image& image, const QuadCorner& bl, const QuadCorner& br,
                           const QuadCorner& tl, const Color4B& tint, BlendMode blend = BlendMode::Alpha) = 0;
    // Fills the quad with colours blended between its corners (bottom-left, bottom-right, top-left,
    // top-right); alpha blends.
    virtual void fillQuad(const Vec2& bl, const Vec2& br, const Vec2& tl, const Color4B& cbl,
                          const Color4B& cbr, const Color4B& ctl, const Color4B& ctr) = 0;
    // A glyph of glyphs() with its top-left corner on whole pixel (x, y), unscaled.
    virtual void drawGlyph(const GlyphCache::Glyph& glyph, int x, int y, const Color4B& tint) = 0;
    // A glyph through a quad (turned or stretched text).
    virtual void drawGlyph(const GlyphCache::Glyph& glyph, const QuadCorner& bl, const QuadCorner& br,
                           const QuadCorner& tl, const Color4B& tint) = 0;

    // Whether a game's program can run here (the GL backend); elsewhere its nodes draw as without it.
    virtual bool runsPrograms() const { return false; }
    // The images drawn until the next call use this program; the scene sets it around the drawing of a
    // node that has one and clears it after. Fills and glyphs keep the backend's own programs.
    virtual void setProgram(const ProgramState& state) { _programState = state; }
    const ProgramState& programState() const { return _programState; }

    // Ends the frame's drawing: everything queued reaches the frame.
    virtual void finishFrame() {}
    // The frame as RGBA rows top to bottom; false with a reason.
    virtual bool readPixels(Image& out, std::string& error) = 0;
    // The frame where it already lies in memory as an image (the software frame buffer), else null.
    virtual const Image* frameInMemory() const { return nullptr; }
    // The frame as a PNG file; false with a reason in `error`.
    virtual bool writePng(const std::string& path, std::string& error);

    // Rendered glyphs of the fonts text is drawn with.
    GlyphCache& glyphs() { return *_glyphs; }
    const Stats& stats() const { return _stats; }

    // Where backends' warnings go: the engine's log once the engine draws, standard error until then.
    using WarningSink = void (*)(const std::string& line);
    static void setWarningSink(WarningSink sink);

protected:
    static void warn(const std::string& line);
    // The smallest upright rectangle holding the four points.
    static Rect boundingBox(const Vec2& bl, const Vec2& br, const Vec2& tl, const Vec2& tr);

    Renderer();
    Renderer(Renderer&&) noexcept;
    Renderer& operator=(Renderer&&) noexcept;

    int _width = 0;
    int _height = 0;
    Stats _stats;
    ProgramState _programState;

private:
    std::unique_ptr<GlyphCache> _glyphs;
};

}  // namespace engine

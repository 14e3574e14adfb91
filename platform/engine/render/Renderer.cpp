/*
 * Backend-independent parts of Renderer: warning output, quad bounds and PNG export. Export uses
 * the frame in memory when the backend offers one, and otherwise reads it back into a temporary
 * image.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {

// One sink for all renderers; null selects standard error.
Renderer::WarningSink& sink() {
    static Renderer::WarningSink s = nullptr;
    return s;
}

}  // namespace

void Renderer::setWarningSink(WarningSink s) {
    sink() = s;
}

Rect Renderer::boundingBox(const Vec2& bl, const Vec2& br, const Vec2& tl, const Vec2& tr) {
    float minX = bl.x, maxX = bl.x, minY = bl.y, maxY = bl.y;
    // Corners (0,0), (4,0), (2,3), (6,3) give origin (0,0), width 6, height 3.
    for (const Vec2& q : {bl, br, tl, tr}) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

void Renderer::warn(const std::string& line) {
    if (sink())
        sink()(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

Renderer::Renderer() : _glyphs(std::make_unique<GlyphCache>()) {}

Renderer::~Renderer() = default;
// The glyph cache moves along, so glyphs() must not be called on the moved-from renderer.
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

bool Renderer::writePng(const std::string& path, std::string& error) {
    // The engine:: prefix selects the free function rather than this method.
    if (const Image* frame = frameInMemory())
        return engine::writePng(path, frame->width, frame->height, frame->rgba.data(),
                                size_t(frame->width) * 4, error);
    Image frame;
    if (!readPixels(frame, error)) return false;
    return engine::writePng(path, frame.width, frame.height, frame.rgba.data(), size_t(frame.width) * 4,
                            error);
}

}  // namespace engine

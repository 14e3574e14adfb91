#include "engine/render/Renderer.h"

namespace engine {

Renderer::Renderer() : _glyphs(std::make_unique<GlyphCache>()) {}

Renderer::~Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

bool Renderer::writePng(const std::string& path, std::string& error) {
    if (const Image* frame = frameInMemory())
        return engine::writePng(path, frame->width, frame->height, frame->rgba.data(), size_t(frame->width) * 4,
                                error);
    Image frame;
    if (!readPixels(frame, error)) return false;
    return engine::writePng(path, frame.width, frame.height, frame.rgba.data(), size_t(frame.width) * 4, error);
}

}  // namespace engine

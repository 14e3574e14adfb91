#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/render/Image.h"

namespace engine {

class FontFace;

// Glyphs rendered from the shared FontFace (the faces text is measured with too), kept per font file, pixel
// size and character. A glyph's image is white with the coverage as alpha; `left` and `top` place its
// top-left corner from the pen on the baseline (pixels, y up).
class GlyphCache {
public:
    struct Glyph {
        Image image;
        int left = 0;
        int top = 0;
    };

    GlyphCache() = default;
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // Null when the font cannot be opened or the character has nothing to draw (a blank).
    const Glyph* glyph(const std::string& fontFile, float pixelSize, uint32_t codepoint);
    size_t size() const { return _glyphs.size(); }

private:
    std::map<std::tuple<FontFace*, long, uint32_t>, std::unique_ptr<Glyph>> _glyphs;
};

}  // namespace engine

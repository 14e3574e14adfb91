/*
 * Turns a font file, pixel size and character into a white image with FreeType's coverage as
 * alpha. Only a miss in the map sets the shared face's size, renders and copies the bitmap.
 * Entries are never removed, so returned pointers last as long as the cache.
 */
#include "engine/render/GlyphCache.h"

#include <algorithm>
#include <cmath>

#include "engine/render/FontFace.h"

namespace engine {

const GlyphCache::Glyph* GlyphCache::glyph(const std::string& fontFile, float pixelSize, uint32_t codepoint) {
    FontFace* f = FontFace::forFile(fontFile);
    // The negated test also refuses NaN.
    if (!f || !(pixelSize > 0.f) || pixelSize > 2048.f) return nullptr;
    // In 1/64 pixel: 12.5 becomes 800, and sizes rounding alike share an entry.
    const long size = std::lround(pixelSize * 64.f);
    const auto key = std::make_tuple(f, size, codepoint);
    if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second.get();

    std::unique_ptr<Glyph> g;
    if (f->setSize(size)) {
        const FT_Face face = f->face();
        const FT_UInt index = FT_Get_Char_Index(face, codepoint);
        // Light hinting sharpens stems vertically only, so the layout's unhinted advances still fit.
        if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER) == 0) {
            // The slot belongs to the face and the next load overwrites it, hence the copy.
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                g = std::make_unique<Glyph>();
                g->left = slot->bitmap_left;
                g->top = slot->bitmap_top;
                g->image.width = int(bm.width);
                g->image.height = int(bm.rows);
                g->image.rgba.assign(size_t(bm.width) * bm.rows * 4, 255);
                for (unsigned y = 0; y < bm.rows; ++y) {
                    const unsigned char* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
                    uint8_t* dst = g->image.rgba.data() + size_t(y) * bm.width * 4;
                    for (unsigned x = 0; x < bm.width; ++x) dst[x * 4 + 3] = src[x];
                }
            }
        }
    }
    const Glyph* raw = g.get();
    // Null is stored too, so blanks aren't rendered again.
    _glyphs[key] = std::move(g);
    return raw;
}

}  // namespace engine

/*
 * Renders characters of font files into white RGBA images with FreeType and keeps the results, so
 * a repeated request costs only map lookups. A request first resolves the font file to an open
 * face, then looks up face, size and character together, and renders only on a miss. Failures are
 * kept as null entries, so a font that did not open or a blank character is not tried again.
 */
#include "engine/render/GlyphCache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace engine {

struct GlyphCache::Face {
    FT_Face face = nullptr;
    long currentSize = 0;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

GlyphCache::GlyphCache() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) _library = library;
}

GlyphCache::~GlyphCache() {
    _glyphs.clear();
    _faces.clear();  // faces go before their library
    if (_library) FT_Done_FreeType(static_cast<FT_Library>(_library));
}

GlyphCache::Face* GlyphCache::face(const std::string& fontFile) {
    if (auto it = _faces.find(fontFile); it != _faces.end()) return it->second.get();
    auto f = std::make_unique<Face>();
    if (!_library || FT_New_Face(static_cast<FT_Library>(_library), fontFile.c_str(), 0, &f->face) != 0) {
        f->face = nullptr;
        f.reset();
    }
    Face* raw = f.get();
    _faces[fontFile] = std::move(f);
    return raw;
}

const GlyphCache::Glyph* GlyphCache::glyph(const std::string& fontFile, float pixelSize, uint32_t codepoint) {
    Face* f = face(fontFile);
    // The size test is written as a negation so that NaN is refused along with zero and negative
    // sizes.
    if (!f || !(pixelSize > 0.f) || pixelSize > 2048.f) return nullptr;
    // Sizes are counted in 1/64 pixel, FreeType's 26.6 format: 12.5 becomes 800, and sizes that
    // round to the same count share one entry.
    const long size = std::lround(pixelSize * 64.f);
    const auto key = std::make_tuple(f, size, codepoint);
    if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second.get();

    std::unique_ptr<Glyph> g;
    // At 72 dpi a point equals a pixel, so the size passes through unscaled. A face holds one size
    // at a time, and currentSize saves the call while requests stay at it.
    if (f->currentSize == size || FT_Set_Char_Size(f->face, 0, size, 72, 72) == 0) {
        f->currentSize = size;
        const FT_UInt index = FT_Get_Char_Index(f->face, codepoint);
        // Light hinting sharpens stems vertically only, so the layout's unhinted advances still fit.
        if (FT_Load_Glyph(f->face, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER) == 0) {
            const FT_GlyphSlot slot = f->face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                g = std::make_unique<Glyph>();
                g->left = slot->bitmap_left;
                g->top = slot->bitmap_top;
                g->image.width = int(bm.width);
                g->image.height = int(bm.rows);
                g->image.rgba.assign(size_t(bm.width) * bm.rows * 4, 255);
                for (unsigned y = 0; y < bm.rows; ++y) {
                    // Rows are reached through pitch, since FreeType may pad them beyond the
                    // width.
                    const unsigned char* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
                    uint8_t* dst = g->image.rgba.data() + size_t(y) * bm.width * 4;
                    for (unsigned x = 0; x < bm.width; ++x) dst[x * 4 + 3] = src[x];
                }
            }
        }
    }
    const Glyph* raw = g.get();
    _glyphs[key] = std::move(g);
    return raw;
}

}  // namespace engine

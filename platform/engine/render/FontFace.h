#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace engine {

// One FreeType face per font file for the whole process, shared by text measuring (nodes) and glyph
// drawing (GlyphCache), so both read the same font at the same size. Main thread only.
class FontFace {
public:
    // The face of a font file, opened on first use and kept for the process; null when it cannot be
    // opened (tried once per file).
    static FontFace* forFile(const std::string& fontFile);
    // False when FreeType itself could not start (then no file opens).
    static bool freeTypeStarted();

    FT_Face face() const { return _face; }
    // Sets the character size (26.6 fixed point, 72 dpi) unless it is already set; false when FreeType
    // refuses it.
    bool setSize(FT_F26Dot6 size);

    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace();

private:
    explicit FontFace(FT_Face face) : _face(face) {}
    FT_Face _face;
    FT_F26Dot6 _size = 0;
};

}  // namespace engine

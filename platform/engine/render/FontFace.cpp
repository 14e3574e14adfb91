/*
 * Opens FreeType faces by path and hands out one shared FontFace per path from a process-wide
 * table. The size is state on that shared face, so set it before loading glyphs, as another caller
 * may have changed it.
 */
#include "engine/render/FontFace.h"

#include <map>
#include <memory>

namespace engine {

namespace {

struct Faces {
    FT_Library library = nullptr;
    std::map<std::string, std::unique_ptr<FontFace>> byFile;
};

Faces& faces() {
    static Faces* all = [] {
        auto* f = new Faces;  // outlives every static user
        if (FT_Init_FreeType(&f->library) != 0) f->library = nullptr;
        return f;
    }();
    return *all;
}

}  // namespace

FontFace* FontFace::forFile(const std::string& fontFile) {
    Faces& all = faces();
    if (auto it = all.byFile.find(fontFile); it != all.byFile.end()) return it->second.get();
    FT_Face face = nullptr;
    std::unique_ptr<FontFace> opened;
    if (all.library && FT_New_Face(all.library, fontFile.c_str(), 0, &face) == 0)
        opened.reset(new FontFace(face));
    FontFace* raw = opened.get();
    // A failed open is stored as null, so later calls find the entry and don't try the file again.
    all.byFile[fontFile] = std::move(opened);
    return raw;
}

bool FontFace::freeTypeStarted() {
    return faces().library != nullptr;
}

FontFace::~FontFace() {
    FT_Done_Face(_face);
}

bool FontFace::setSize(FT_F26Dot6 size) {
    if (size <= 0) return false;
    if (_size != size) {
        // Width 0 means same as the height.
        if (FT_Set_Char_Size(_face, 0, size, 72, 72) != 0) return false;
        _size = size;
    }
    return true;
}

}  // namespace engine

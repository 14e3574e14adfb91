#include "engine/nodes/TextMetrics.h"

#include <algorithm>
#include <map>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/FontFace.h"

#ifndef CITADEL_DEFAULT_FONT
// The guard lets a build define another path.
#define CITADEL_DEFAULT_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace engine {

namespace {

// A font file's shared face, with its advances and line heights cached per size.
struct Font {
    FontFace* shared = nullptr;
    FT_Face face = nullptr;
    std::unordered_map<uint64_t, float> advances;
    std::map<FT_F26Dot6, float> lineHeights;
};

class FontLibrary {
public:
    static FontLibrary& get() {
        static FontLibrary* library = new FontLibrary;  // outlives every static user
        return *library;
    }

    // Null when even the default font cannot be opened.
    Font* font(const std::string& file) {
        if (auto it = _fonts.find(file); it != _fonts.end()) return it->second.get();
        auto font = std::make_unique<Font>();
        font->shared = FontFace::forFile(file);
        if (font->shared) {
            font->face = font->shared->face();
        } else {
            log("TextMetrics: cannot open font %s", file.c_str());
            font.reset();
        }
        Font* raw = font.get();
        _fonts[file] = std::move(font);
        return raw;
    }

private:
    FontLibrary() {
        if (!FontFace::freeTypeStarted()) log("TextMetrics: FreeType could not be initialised");
    }
    std::map<std::string, std::unique_ptr<Font>> _fonts;
};

// Decodes one UTF-8 character at `i` and moves past it; malformed bytes read as U+FFFD.
uint32_t nextCodepoint(const std::string& s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the number of bytes that follow; -1 marks a byte that cannot
    // start a character.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra == 0) {
        ++i;
        return c;
    }
    // i + extra is the character's last byte and must lie inside the string. A malformed or
    // cut-off sequence moves on by one byte, so the bytes after it are decoded on their own.
    if (extra < 0 || i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits, and each following byte adds six more. For E2
    // 82 AC the value goes from 0x2 to 0x82 to 0x20AC.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += 1 + extra;
    return cp;
}

FT_F26Dot6 toFixed(float size) {
    // FreeType's 26.6 format has 64 steps per unit; adding 0.5 rounds to the nearest, so 12
    // becomes 768. Negative sizes become 0, which selectSize refuses.
    return FT_F26Dot6(std::max(size, 0.f) * 64.f + 0.5f);
}

bool selectSize(Font& f, FT_F26Dot6 size) {
    return f.shared->setSize(size);
}

// The kerning of a pair in pixels; 0 when the face has none for it.
float kerningBetween(Font& f, FT_UInt previous, FT_UInt glyph) {
    FT_Vector delta;
    // The result is in 26.6 format at the face's current size, so selectSize must have run before.
    return FT_Get_Kerning(f.face, previous, glyph, FT_KERNING_UNFITTED, &delta) == 0 ? float(delta.x) / 64.f
                                                                                     : 0.f;
}

// A glyph's advance at the size the face is set to, loaded once per size and glyph.
float glyphAdvance(Font& f, FT_F26Dot6 size, FT_UInt glyph) {
    const uint64_t key = (uint64_t(size) << 32) | glyph;
    auto it = f.advances.find(key);
    if (it == f.advances.end()) {
        float advance = 0;
        // The linear advance is a 16.16 value, hence the division by 65536. A glyph that fails to
        // load is cached with an advance of 0.
        if (FT_Load_Glyph(f.face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
            advance = float(f.face->glyph->linearHoriAdvance) / 65536.f;
        it = f.advances.emplace(key, advance).first;
    }
    return it->second;
}

// Walks a line character by character, reporting each one's start byte and the pen position after it.
template <typename Fn>
void walkLine(const std::string& text, const std::string& fontName, float fontSize, Fn&& fn) {
    Font* f = FontLibrary::get().font(TextMetrics::resolveFontFile(fontName));
    const FT_F26Dot6 size = toFixed(fontSize);
    // When the font or size is unusable the walk still goes over each character, with estimated
    // advances.
    const bool usable = f && selectSize(*f, size);
    const bool kerning = usable && FT_HAS_KERNING(f->face);
    float pen = 0;
    FT_UInt previous = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const uint32_t cp = nextCodepoint(text, i);
        float origin = pen;  // where this character is drawn from
        if (!usable) {
            pen += fontSize * 0.6f;  // no font at all: a plain estimate keeps layouts going
        } else {
            const FT_UInt glyph = FT_Get_Char_Index(f->face, cp);
            // Kerning needs two real glyphs: index 0 stands for a missing glyph, and previous is
            // also 0 at the start of the line. The origin is taken after kerning and before the
            // advance, which is where the glyph is drawn.
            if (kerning && previous && glyph) pen += kerningBetween(*f, previous, glyph);
            origin = pen;
            pen += glyphAdvance(*f, size, glyph);
            previous = glyph;
        }
        // Chosen at compile time: a callback with five parameters also receives the origin.
        // Returning false ends the walk early.
        if constexpr (std::is_invocable_v<Fn, size_t, size_t, uint32_t, float, float>) {
            if (!fn(start, i, cp, pen, origin)) return;
        } else {
            if (!fn(start, i, cp, pen)) return;
        }
    }
}

// One character of a paragraph: where it starts, its advance and the kerning against the character
// before it (which only counts when both stand on the same line).
struct Advance {
    size_t start;
    uint32_t cp;
    float kerning;
    float advance;
};

// Measures as walkLine does but keeps kerning apart from the advance, so that wrapParagraph can
// leave it out for the first character of a line.
std::vector<Advance> advancesOf(const std::string& text, const std::string& fontName, float fontSize) {
    std::vector<Advance> out;
    // A character takes at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    Font* f = FontLibrary::get().font(TextMetrics::resolveFontFile(fontName));
    const FT_F26Dot6 size = toFixed(fontSize);
    const bool usable = f && selectSize(*f, size);
    const bool kerning = usable && FT_HAS_KERNING(f->face);
    FT_UInt previous = 0;
    for (size_t i = 0; i < text.size();) {
        Advance a{i, 0, 0.f, 0.f};
        a.cp = nextCodepoint(text, i);
        if (!usable) {
            a.advance = fontSize * 0.6f;
        } else {
            const FT_UInt glyph = FT_Get_Char_Index(f->face, a.cp);
            if (kerning && previous && glyph) a.kerning = kerningBetween(*f, previous, glyph);
            a.advance = glyphAdvance(*f, size, glyph);
            previous = glyph;
        }
        out.push_back(a);
    }
    return out;
}

bool isBlank(uint32_t cp) {
    return cp == ' ' || cp == '\t';
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Breaks one paragraph into lines in a single walk over its advances. Each line is measured from its
// own first character (no kerning against the line before), and breaks after its last blank that
// fits, or between characters when none does; blanks at the break are dropped on both sides.
void wrapParagraph(const std::string& text, const std::vector<Advance>& chars, float maxWidth,
                   std::vector<std::string>& lines) {
    const size_t count = chars.size();
    // An index past the last character maps to the end of the text, which lets cut positions equal
    // count.
    const auto byteAt = [&](size_t k) { return k < count ? chars[k].start : text.size(); };
    // Remembers how many lines earlier paragraphs gave, to tell whether this one has added any.
    const size_t first = lines.size();
    size_t lineStart = 0;
    while (true) {
        float pen = 0;
        // The value count means that no blank has been seen on this line.
        size_t k = lineStart, lastBlank = count;
        for (; k < count; ++k) {
            if (k > lineStart) pen += chars[k].kerning;
            pen += chars[k].advance;
            // The small tolerance keeps rounding in the summed floats from breaking a line that
            // just fits. A blank that overflows is not recorded, so the cut then falls right
            // before it.
            if (pen > maxWidth + 0.001f) break;
            if (isBlank(chars[k].cp)) lastBlank = k;
        }
        // If skipped blanks used up the paragraph, no empty line is added after them, but an empty
        // paragraph still gives one.
        if (k == count) {
            // The rest fits.
            if (lineStart < count || lines.size() == first) lines.push_back(text.substr(byteAt(lineStart)));
            return;
        }
        // With advances of 10 and a width of 35, "aa bb" overflows at its first b. The blank at
        // index 2 makes the cut 3, trimming leaves "aa", and the next line starts at "bb".
        size_t cut = lastBlank < count ? lastBlank + 1 : k;
        // Without this step the loop would make no progress when the first character is wider than
        // the line.
        if (cut == lineStart) {
            // Not even one character fits: it gets a line of its own, with any stray continuation bytes.
            cut = lineStart + 1;
            while (cut < count && isContinuationByte(text[chars[cut].start])) ++cut;
        }
        // The end moves back over blanks but not past the line's start, so a stretch of blanks can
        // become an empty line.
        size_t end = byteAt(cut);
        while (end > byteAt(lineStart) && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
        lines.push_back(text.substr(byteAt(lineStart), end - byteAt(lineStart)));
        lineStart = cut;
        while (lineStart < count && isBlank(chars[lineStart].cp)) ++lineStart;
    }
}

}  // namespace

std::string TextMetrics::resolveFontFile(const std::string& fontName) {
    if (!fontName.empty()) {
        auto* files = FileUtils::getInstance();
        // The length test also keeps size() - 4 in range and rejects a bare extension. "Title.ttf"
        // is looked up as it is, "Title" as "Title.ttf".
        const bool hasExtension =
            fontName.size() > 4 && (fontName.compare(fontName.size() - 4, 4, ".ttf") == 0 ||
                                    fontName.compare(fontName.size() - 4, 4, ".otf") == 0);
        std::string path = files->fullPathForFilename(hasExtension ? fontName : fontName + ".ttf");
        // An empty path means the file was not found, and the default font is used instead.
        if (!path.empty()) return path;
    }
    return CITADEL_DEFAULT_FONT;
}

float TextMetrics::lineWidth(const std::string& utf8, const std::string& fontName, float fontSize) {
    float width = 0;
    walkLine(utf8, fontName, fontSize, [&](size_t, size_t, uint32_t, float pen) {
        // Overwritten at each character, so the last pen position remains; empty text gives 0.
        width = pen;
        return true;
    });
    return width;
}

float TextMetrics::lineHeight(const std::string& fontName, float fontSize) {
    Font* f = FontLibrary::get().font(resolveFontFile(fontName));
    const FT_F26Dot6 size = toFixed(fontSize);
    if (!f || !selectSize(*f, size)) return std::max(fontSize, 0.f) * 1.2f;
    // Computed once per size. A design height of 2400 with 2000 units per em at size 10 gives 12.
    auto it = f->lineHeights.find(size);
    if (it == f->lineHeights.end()) {
        // Unhinted: the design height scaled to the size.
        const float h = float(f->face->height) * float(size) / 64.f / float(f->face->units_per_EM);
        it = f->lineHeights.emplace(size, h).first;
    }
    return it->second;
}

size_t TextMetrics::fitPrefix(const std::string& utf8, const std::string& fontName, float fontSize,
                              float width, bool preferWordBreak, float* prefixWidth) {
    size_t fits = 0, lastBreak = 0;
    float fitsPen = 0, breakPen = 0;
    bool overflow = false;
    walkLine(utf8, fontName, fontSize, [&](size_t, size_t end, uint32_t cp, float pen) {
        if (pen > width + 0.001f) {
            overflow = true;
            return false;
        }
        fits = end;
        fitsPen = pen;
        if (isBlank(cp)) {
            lastBreak = end;
            breakPen = pen;
        }
        return true;
    });
    const bool atBreak = overflow && preferWordBreak && lastBreak > 0;
    if (prefixWidth) *prefixWidth = atBreak ? breakPen : fitsPen;
    return atBreak ? lastBreak : fits;
}

std::vector<std::string> TextMetrics::wrapLines(const std::string& utf8, const std::string& fontName,
                                                float fontSize, float maxWidth) {
    std::vector<std::string> lines;
    // Empty text gives no lines, so measure returns a height of 0 for it.
    if (utf8.empty()) return lines;
    size_t begin = 0;
    while (true) {
        const size_t feed = utf8.find('\n', begin);
        std::string paragraph =
            utf8.substr(begin, feed == std::string::npos ? std::string::npos : feed - begin);
        // Drops the carriage return of a CR LF line ending.
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        if (maxWidth <= 0) {
            lines.push_back(paragraph);
        } else {
            wrapParagraph(paragraph, advancesOf(paragraph, fontName, fontSize), maxWidth, lines);
        }
        // The check comes after the push, so text that ends in a line feed gives a last, empty
        // line.
        if (feed == std::string::npos) break;
        begin = feed + 1;
    }
    return lines;
}

Size TextMetrics::measure(const std::string& utf8, const std::string& fontName, float fontSize,
                          float maxWidth) {
    const auto lines = wrapLines(utf8, fontName, fontSize, maxWidth);
    float width = 0;
    // Lines are measured after wrapping, so blanks dropped at a break do not count towards the
    // width.
    for (const auto& line : lines) width = std::max(width, lineWidth(line, fontName, fontSize));
    return Size(width, float(lines.size()) * lineHeight(fontName, fontSize));
}

void TextMetrics::placeGlyphs(const std::string& line, const std::string& fontName, float fontSize,
                              std::vector<GlyphPlace>& out) {
    // The caller's vector is refilled, so earlier contents are lost.
    out.clear();
    walkLine(line, fontName, fontSize, [&](size_t, size_t, uint32_t cp, float, float origin) {
        out.push_back({cp, origin});
        return true;
    });
}

float TextMetrics::ascender(const std::string& fontName, float fontSize) {
    Font* f = FontLibrary::get().font(resolveFontFile(fontName));
    // A face without scalable outlines can report 0 units per em, which would divide by zero
    // below. The result comes from design units alone, so the face's current size is neither
    // needed nor changed.
    if (!f || !f->face->units_per_EM) return std::max(fontSize, 0.f) * 0.95f;
    return float(f->face->ascender) * std::max(fontSize, 0.f) / float(f->face->units_per_EM);
}

}  // namespace engine

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// Text measured with FreeType. A font name is a font file found through the search paths, or the name
// with ".ttf" added; anything else falls back to the default font (DejaVu Sans). Main thread only.
class TextMetrics {
public:
    // The font file a name stands for (never empty while the default font is installed).
    static std::string resolveFontFile(const std::string& fontName);
    // Width of one line (no line feeds) in points, kerning included.
    static float lineWidth(const std::string& utf8, const std::string& fontName, float fontSize);
    // Distance between baselines.
    static float lineHeight(const std::string& fontName, float fontSize);
    // Splits text at line feeds and, when maxWidth > 0, wraps each line at word boundaries (a word wider
    // than maxWidth is cut between characters).
    static std::vector<std::string> wrapLines(const std::string& utf8, const std::string& fontName,
                                              float fontSize, float maxWidth);
    // The longest prefix of a line that fits in `width` (in bytes, whole characters), preferring a cut
    // after a blank; 0 when not even the first character fits. prefixWidth, when given, gets the
    // prefix's lineWidth.
    static size_t fitPrefix(const std::string& utf8, const std::string& fontName, float fontSize, float width,
                            bool preferWordBreak = true, float* prefixWidth = nullptr);
    // The block's size: the widest line by the number of lines times the line height.
    static Size measure(const std::string& utf8, const std::string& fontName, float fontSize,
                        float maxWidth = 0);

    // Where each character of one line is drawn from (its pen position, kerning applied), as
    // lineWidth measures the line; for drawing the text with the same metrics as the layout.
    struct GlyphPlace {
        uint32_t codepoint;
        float x;
    };
    static void placeGlyphs(const std::string& line, const std::string& fontName, float fontSize,
                            std::vector<GlyphPlace>& out);
    // From the top of a line to its baseline.
    static float ascender(const std::string& fontName, float fontSize);
};

}  // namespace engine

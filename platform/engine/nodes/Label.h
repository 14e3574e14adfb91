#pragma once

#include <string>
#include <vector>

#include "engine/nodes/Node.h"
#include "engine/nodes/TextMetrics.h"

namespace engine {

// A text node. Its content size is the measured text block, or the dimensions when they are set (a
// width alone wraps the text and the height follows the lines).
class Label : public Node {
public:
    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // One line the caller has measured (`width` is its TextMetrics::lineWidth): the label createWithSystemFont
    // makes, without measuring the text again. Text with a line feed or a final carriage return is measured.
    static Label* createMeasuredLine(const std::string& text, const std::string& font, float fontSize,
                                     float width);
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    std::string getDescription() const override;

    virtual void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    void setSystemFontName(const std::string& font);
    const std::string& getSystemFontName() const { return _fontName; }
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return _fontSize; }
    void setDimensions(float width, float height);
    Size getDimensions() const { return Size(_width, _height); }
    void setWidth(float width) { setDimensions(width, _height); }
    void setHorizontalAlignment(TextHAlignment a) { _hAlignment = a; }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment a) { _vAlignment = a; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    void setTextColor(const Color4B& color) { _textColor = color; }
    const Color4B& getTextColor() const { return _textColor; }

    // The laid-out lines and the block they make.
    const std::vector<std::string>& getLines() const { return _lines; }
    int getStringNumLines() const { return int(_lines.size()); }
    float getLineHeight() const;
    Size getTextSize() const { return _textSize; }

    // The lines with FreeType glyphs of the font, aligned in the content size, in the text colour
    // times the node's colour and opacity. The glyphs' places are laid out at the first draw after
    // the text, font, size or dimensions change, not every frame.
    void draw(Renderer& renderer, const DrawState& state) override;

protected:
    Label() = default;
    void updateContent();
    void layOutRuns();

    std::string _text;
    std::string _fontName;
    float _fontSize = 12.f;
    float _width = 0.f;
    float _height = 0.f;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    Color4B _textColor;
    std::vector<std::string> _lines;
    Size _textSize;
    // The font file, ascender and each line's glyphs and width (when aligned off the left) for the
    // lines as they are.
    struct Run {
        std::vector<TextMetrics::GlyphPlace> places;
        float width = 0.f;
    };
    std::vector<Run> _runs;
    std::string _fontFile;
    float _ascent = 0.f;
    float _lineHeight = 0.f;
    bool _runsLaidOut = false;
    bool _runsAligned = false;  // the widths were measured
};

}  // namespace engine

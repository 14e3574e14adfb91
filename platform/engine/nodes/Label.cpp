/*
 * Wraps, measures and draws a block of text. The setters here store their value and run
 * updateContent, which splits the text into lines and sets the content size at once. Placing the
 * glyphs waits for draw, which calls layOutRuns only when the cached runs are out of date, so an
 * unchanged label is not laid out again each frame. _runs matches _lines index for index.
 */
#include "engine/nodes/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/render/GlyphCache.h"
#include "engine/render/Renderer.h"

namespace engine {

Label* Label::create() {
    auto* label = new Label;
    label->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return autoreleased(label);
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
    // The fields are set directly because each setter would wrap and measure again; the closing
    // setString does it once, with everything in place.
    Label* label = create();
    label->_fontName = font;
    label->_fontSize = fontSize;
    label->_width = dimensions.width;
    label->_height = dimensions.height;
    label->_hAlignment = hAlignment;
    label->_vAlignment = vAlignment;
    label->setString(text);
    return label;
}

// Saves measuring when the caller already knows the line's width. The width lasts only until the
// next setter, whose updateContent replaces it with a measured one.
Label* Label::createMeasuredLine(const std::string& text, const std::string& font, float fontSize,
                                 float width) {
    // wrapLines would split at a line feed and drop a final carriage return: those are measured.
    if (text.empty() || text.back() == '\r' || text.find('\n') != std::string::npos)
        return createWithSystemFont(text, font, fontSize);
    Label* label = create();
    label->_fontName = font;
    label->_fontSize = fontSize;
    label->_text = text;
    label->_lines.assign(1, text);
    // A negative width becomes 0, and so does NaN, because std::max returns its first argument
    // when the comparison fails.
    label->_textSize = Size(std::max(0.f, width), label->getLineHeight());
    label->setContentSize(label->_textSize);
    return label;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return createWithSystemFont(text, fontFile, fontSize, dimensions, hAlignment, vAlignment);
}

std::string Label::getDescription() const {
    return "<Label | \"" + _text + "\">";
}

void Label::setString(const std::string& text) {
    _text = text;
    updateContent();
}

void Label::setSystemFontName(const std::string& font) {
    _fontName = font;
    updateContent();
}

void Label::setSystemFontSize(float size) {
    _fontSize = size;
    updateContent();
}

// Zero leaves an axis free: setDimensions(-5, 40) gives a box 40 high and as wide as its widest
// line.
void Label::setDimensions(float width, float height) {
    _width = std::max(width, 0.f);
    _height = std::max(height, 0.f);
    updateContent();
}

float Label::getLineHeight() const {
    return TextMetrics::lineHeight(_fontName, _fontSize);
}

void Label::updateContent() {
    _lines = TextMetrics::wrapLines(_text, _fontName, _fontSize, _width);
    float widest = 0;
    for (const auto& line : _lines)
        widest = std::max(widest, TextMetrics::lineWidth(line, _fontName, _fontSize));
    _textSize = Size(widest, float(_lines.size()) * getLineHeight());
    setContentSize(Size(_width > 0 ? _width : _textSize.width, _height > 0 ? _height : _textSize.height));
    // The runs still describe the old lines; if the text grew, draw would index past their end.
    _runsLaidOut = false;
}

void Label::layOutRuns() {
    _runs.resize(_lines.size());
    for (size_t i = 0; i < _lines.size(); ++i) {
        Run& run = _runs[i];
        run.places.clear();
        run.width = 0;
        if (_lines[i].empty()) continue;
        // Only centred and right-aligned text uses the width, so left-aligned text skips the
        // measuring.
        if (_hAlignment != TextHAlignment::LEFT) run.width = TextMetrics::lineWidth(_lines[i], _fontName, _fontSize);
        TextMetrics::placeGlyphs(_lines[i], _fontName, _fontSize, run.places);
    }
    _fontFile = TextMetrics::resolveFontFile(_fontName);
    _ascent = TextMetrics::ascender(_fontName, _fontSize);
    _lineHeight = getLineHeight();
    _runsAligned = _hAlignment != TextHAlignment::LEFT;
    _runsLaidOut = true;
}

void Label::draw(Renderer& renderer, const DrawState& state) {
    if (_lines.empty() || _fontSize <= 0) return;
    const Color4B tint{
        uint8_t(_textColor.r * state.color.r / 255), uint8_t(_textColor.g * state.color.g / 255),
        uint8_t(_textColor.b * state.color.b / 255), uint8_t(_textColor.a * state.opacity / 255)};
    // The products are truncated: a text alpha of 1 at opacity 100 gives 100 / 255, which is 0,
    // and nothing is drawn.
    if (tint.a == 0) return;
    const AffineTransform& t = state.transform;
    // Glyphs are rendered at the size they cover in the frame, so scaled text stays sharp.
    const float scale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
    // Rejects NaN as well as a collapsed transform; the code below divides by scale.
    if (!(scale > 0)) return;
    const float pixelSize = _fontSize * scale;
    // Upright and unstretched (the frame's y runs down): glyphs go on whole pixels as rendered.
    const bool upright = std::fabs(t.b) < 1e-4f && std::fabs(t.c) < 1e-4f && t.a > 0 && t.d < 0 &&
                         std::fabs(t.a + t.d) < 1e-3f * t.a;
    // Runs laid out for left-aligned text hold width 0, so a change to centre or right needs a new
    // layout. The opposite change does not.
    if (!_runsLaidOut || (_hAlignment != TextHAlignment::LEFT && !_runsAligned)) layOutRuns();
    const std::string& fontFile = _fontFile;
    const float lineHeight = _lineHeight;
    const float ascent = _ascent;
    const float blockHeight = float(_lines.size()) * lineHeight;
    const float boxWidth = _contentSize.width, boxHeight = _contentSize.height;
    float top = boxHeight;
    // In a box 100 high, a block of 60 starts at 80; at the top it would start at 100, at the
    // bottom at 60.
    if (_vAlignment == TextVAlignment::CENTER) top = boxHeight - (boxHeight - blockHeight) / 2;
    if (_vAlignment == TextVAlignment::BOTTOM) top = blockHeight;

    for (size_t i = 0; i < _lines.size(); ++i) {
        if (_lines[i].empty()) continue;
        const Run& run = _runs[i];
        float x = 0;
        if (_hAlignment != TextHAlignment::LEFT) {
            // Negative when the line is wider than the box; centred text then overhangs both sides
            // equally.
            const float room = boxWidth - run.width;
            x = _hAlignment == TextHAlignment::CENTER ? room / 2 : room;
        }
        const float baseline = top - float(i) * lineHeight - ascent;
        for (const auto& place : run.places) {
            const GlyphCache::Glyph* g = renderer.glyphs().glyph(fontFile, pixelSize, place.codepoint);
            if (!g) continue;
            if (upright) {
                const Vec2 pen = t.apply(Vec2(x + place.x, baseline));
                // Far off the frame the glyph is skipped (and the pixel maths stays in range).
                if (!(std::fabs(pen.x) < 1e6f && std::fabs(pen.y) < 1e6f)) continue;
                // The pen is rounded before the whole-pixel offsets are added: a pen at (10.6,
                // 30.4) with left 1 and top 9 draws at (12, 21).
                renderer.drawGlyph(*g, int(std::lround(pen.x)) + g->left, int(std::lround(pen.y)) - g->top, tint);
                continue;
            }
            // Turned or stretched: the glyph's image as a quad in the label's space.
            const float gx = x + place.x + float(g->left) / scale, gy = baseline + float(g->top) / scale;
            // Image sizes are in frame pixels and the transform scales again, so 24 pixels at
            // scale 2 become 12 units.
            const float gw = float(g->image.width) / scale, gh = float(g->image.height) / scale;
            renderer.drawGlyph(*g, QuadCorner{t.apply(Vec2(gx, gy - gh)), 0.f, 1.f},
                               QuadCorner{t.apply(Vec2(gx + gw, gy - gh)), 1.f, 1.f},
                               QuadCorner{t.apply(Vec2(gx, gy)), 0.f, 0.f}, tint);
        }
    }
}

}  // namespace engine

#include "engine/nodes/Label.h"

#include <algorithm>

namespace engine {

Label* Label::create() {
    auto* label = new Label;
    label->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return autoreleased(label);
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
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
}

}  // namespace engine

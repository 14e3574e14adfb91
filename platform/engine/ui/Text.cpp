/*
 * Wraps a Label child as a widget, with the label holding the string, colour and alignments while
 * this class also keeps the font name, font size and text area. Setters that can alter the
 * measured size pass their value to the label and then call labelChanged(), which hands the
 * label's size to Widget. onSizeChanged() places the label at the middle of the widget.
 */
#include "engine/ui/Text.h"

#include "engine/nodes/Label.h"
#include "engine/ui/UIHelper.h"

namespace engine {

Text::Text() {
    _ignoreSize = true;
}

Text::~Text() = default;

Text* Text::create() {
    return initialized(new Text);
}

Text* Text::create(const std::string& content, const std::string& fontName, float fontSize) {
    Text* text = create();
    if (!text) return nullptr;
    text->setFontName(fontName);
    text->setFontSize(fontSize);
    text->setString(content);
    return text;
}

bool Text::init() {
    if (!Widget::init()) return false;
    // The label knows nothing of the default in _fontSize until it is passed on here.
    // Widget::init() has to come first, as the label must exist by now.
    _labelRenderer->setSystemFontSize(_fontSize);
    labelChanged();
    return true;
}

std::string Text::getDescription() const {
    return "<Text | \"" + getString() + "\">";
}

void Text::initRenderer() {
    _labelRenderer = Label::create();
    addProtectedChild(_labelRenderer, -1);
}

void Text::setString(const std::string& text) {
    _labelRenderer->setString(text);
    labelChanged();
}

const std::string& Text::getString() const {
    return _labelRenderer->getString();
}

size_t Text::getStringLength() const {
    return Helper::getUTF8Length(getString());
}

void Text::setFontSize(float size) {
    _fontSize = size;
    _labelRenderer->setSystemFontSize(size);
    labelChanged();
}

void Text::setFontName(const std::string& name) {
    _fontName = name;
    _labelRenderer->setSystemFontName(name);
    labelChanged();
}

void Text::setTextColor(const Color4B& color) {
    // A colour cannot change the text's measurements, so labelChanged() is not needed; the same
    // goes for the alignment setters.
    _labelRenderer->setTextColor(color);
}

const Color4B& Text::getTextColor() const {
    return _labelRenderer->getTextColor();
}

void Text::setTextAreaSize(const Size& size) {
    _textAreaSize = size;
    _labelRenderer->setDimensions(size.width, size.height);
    labelChanged();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    _labelRenderer->setHorizontalAlignment(alignment);
}

TextHAlignment Text::getTextHorizontalAlignment() const {
    return _labelRenderer->getHorizontalAlignment();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    _labelRenderer->setVerticalAlignment(alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const {
    return _labelRenderer->getVerticalAlignment();
}

Size Text::getAutoRenderSize() const {
    // This is the label's own size, which can differ from _contentSize when the widget does not
    // ignore its set size.
    return _labelRenderer->getContentSize();
}

Size Text::getVirtualRendererSize() const {
    return _labelRenderer->getContentSize();
}

Node* Text::getVirtualRenderer() {
    return _labelRenderer;
}

void Text::labelChanged() {
    // Call this after any change to the label that can alter its size, or the widget keeps the old
    // measurements.
    updateContentSizeWithRendererSize(_labelRenderer->getContentSize());
}

void Text::onSizeChanged() {
    _labelRenderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
}

Widget* Text::createCloneInstance() {
    return Text::create();
}

void Text::copySpecialProperties(Widget* model) {
    auto* text = dynamic_cast<Text*>(model);
    if (!text) return;
    // Uses the setters rather than copying fields, so the clone's own label receives each value.
    // The string comes last: in a fresh clone the earlier calls measure an empty label, and the
    // copied text is measured with its font and area already set.
    setFontName(text->_fontName);
    setFontSize(text->_fontSize);
    setTextColor(text->getTextColor());
    setTextAreaSize(text->_textAreaSize);
    setTextHorizontalAlignment(text->getTextHorizontalAlignment());
    setTextVerticalAlignment(text->getTextVerticalAlignment());
    setTouchScaleChangeEnabled(text->_touchScaleChangeEnabled);
    setString(text->getString());
}

}  // namespace engine

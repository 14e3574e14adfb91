/*
 * Turns a mark-up string into rich-text elements and fills such a widget from a layout record. The
 * font defaults are handed to the parser when setString runs, so they have to be set before the
 * text; the reader keeps that order.
 */
#include "ui/CustomRichText.h"

#include "engine/studio/JsonHelper.h"
#include "ui/RichTextHelper.h"

CustomRichText* CustomRichText::create() {
    return engine::initialized(new CustomRichText);
}

std::string CustomRichText::getDescription() const {
    return "<CustomRichText | name = " + _name + ">";
}

void CustomRichText::setString(const std::string& markup) {
    removeAllElements();
    for (engine::RichElement* e : RichTextHelper::parseHtml(markup, _fontName, _fontColor, _fontSize))
        pushBackElement(e);
    // Set even when the mark-up yields no elements, so that cleared text is laid out again too.
    _formatTextDirty = true;
}

engine::Widget* CustomRichText::createCloneInstance() {
    return CustomRichText::create();
}

void CustomRichText::copySpecialProperties(engine::Widget* model) {
    // Elements are appended without clearing, which suits a fresh clone that has none yet.
    auto* rich = dynamic_cast<CustomRichText*>(model);
    if (!rich) return;
    _fontName = rich->_fontName;
    _fontColor = rich->_fontColor;
    _fontSize = rich->_fontSize;
    // The elements are shared with the model, not copied.
    for (engine::RichElement* e : rich->getElements()) pushBackElement(e);
}

CustomRichTextReader* CustomRichTextReader::getInstance() {
    static CustomRichTextReader* s_instance = new CustomRichTextReader;
    return s_instance;
}

void CustomRichTextReader::setPropsFromJsonDictionary(engine::Widget* widget,
                                                      const rapidjson::Value& options) {
    using namespace engine::json;
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* rich = dynamic_cast<CustomRichText*>(widget);
    if (!rich) return;
    if (hasKey(options, "fontSize")) rich->setFontSize(getInt(options, "fontSize", rich->getFontSize()));
    if (hasKey(options, "fontName")) rich->setFontName(getString(options, "fontName", rich->getFontName()));
    if (hasKey(options, "opacity"))
        rich->setOpacity(static_cast<uint8_t>(getInt(options, "opacity", 255) & 0xFF));
    // Only the low byte is kept: 256 becomes 0 and -1 becomes 255. A missing channel counts as
    // 255, so a record without colours sets white.
    auto channel = [&](const char* key) { return static_cast<uint8_t>(getInt(options, key, 255) & 0xFF); };
    rich->setFontColor(engine::Color3B{channel("colorR"), channel("colorG"), channel("colorB")});
    setAnchorPointForWidget(rich, options);
    // Comes last because the elements take the font and colour set above.
    rich->setString(getString(options, "text"));
}

#pragma once

#include <string>

#include "engine/nodes/TextMetrics.h"
#include "engine/ui/Widget.h"

namespace engine {

class Label;

// A text widget. Ignoring its set size (the default), it is as large as its text measured with the
// font; with a text area size, the text wraps at the area's width.
class Text : public Widget {
public:
    static Text* create();
    static Text* create(const std::string& text, const std::string& fontName, float fontSize);
    static Text* createInstance() { return create(); }
    ~Text() override;
    bool init() override;
    std::string getDescription() const override;
    const char* getReaderName() const override { return "TextReader"; }

    void setString(const std::string& text);
    const std::string& getString() const;
    size_t getStringLength() const;
    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const { return _textAreaSize; }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }
    // The size the text takes with the current font and area.
    Size getAutoRenderSize() const;

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    Label* getLabelRenderer() const { return _labelRenderer; }

protected:
    Text();
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;
    void labelChanged();

    Label* _labelRenderer = nullptr;  // a protected child
    std::string _fontName;
    float _fontSize = 10.f;
    Size _textAreaSize;
    bool _touchScaleChangeEnabled = false;
};

}  // namespace engine

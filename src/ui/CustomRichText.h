#pragma once

#include <rapidjson/document.h>

#include <string>

#include "engine/studio/WidgetReader.h"
#include "engine/ui/RichText.h"

// A rich-text widget fed with one mark-up string. Its defaults (font name, size, colour) apply to runs
// whose mark-up does not set them; changing a default takes effect at the next setString.
class CustomRichText : public engine::RichText {
public:
    static CustomRichText* create();
    static engine::Ref* createInstance() { return create(); }
    std::string getDescription() const override;

    virtual int getFontSize() const { return _fontSize; }
    virtual void setFontSize(int size) { _fontSize = size; }
    virtual const std::string& getFontName() const { return _fontName; }
    virtual void setFontName(const std::string& name) { _fontName = name; }
    virtual const engine::Color3B& getFontColor() const { return _fontColor; }
    virtual void setFontColor(const engine::Color3B& color) { _fontColor = color; }

    // Replaces the whole content with the elements of the mark-up.
    void setString(const std::string& markup);

protected:
    CustomRichText() = default;
    engine::Widget* createCloneInstance() override;
    void copySpecialProperties(engine::Widget* model) override;

private:
    int _fontSize = 16;
    std::string _fontName;
    engine::Color3B _fontColor = engine::Color3B::WHITE;
};

// Reads "fontSize", "fontName", "opacity", "colorR/G/B" and "text" of a layout record.
class CustomRichTextReader : public engine::WidgetReader {
public:
    static CustomRichTextReader* getInstance();
    static engine::Ref* createInstance() { return getInstance(); }
    void setPropsFromJsonDictionary(engine::Widget* widget, const rapidjson::Value& options) override;

protected:
    CustomRichTextReader() = default;
};

#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Widget.h"

namespace engine {

class Node;
class Texture2D;

// A bitmap font in the text ".fnt" form: the line height, the page images and, per character, its
// rectangle in a page, its offset and its advance.
struct BMFont {
    struct Glyph {
        Rect rect;
        float xOffset = 0, yOffset = 0, xAdvance = 0;
        int page = 0;
    };
    float lineHeight = 0;
    std::vector<std::string> pages;  // image paths, below the font file's folder
    std::map<char32_t, Glyph> glyphs;

    // Null (with a log line) when the file cannot be read or holds no usable character. Fonts are
    // read once and kept.
    static std::shared_ptr<const BMFont> load(const std::string& fntFile);
    // Reads the text form; `folder` is joined to the page file names.
    static std::shared_ptr<BMFont> parse(const std::string& text, const std::string& folder);
    static void purgeCache();
};

// A text drawn with a bitmap font: one sprite per character. Its size is the widest line's advance by
// the number of lines times the font's line height.
class TextBMFont : public Widget {
public:
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& fntFile);
    static TextBMFont* createInstance() { return create(); }
    ~TextBMFont() override;
    std::string getDescription() const override;
    const char* getReaderName() const override { return "TextBMFontReader"; }

    // False (with a log line) when the font cannot be loaded; the text then shows nothing.
    bool setFntFile(const std::string& fntFile);
    const std::string& getFntFile() const { return _fntFile; }
    void setString(const std::string& text);
    const std::string& getString() const { return _text; }
    size_t getStringLength() const;

    Size getVirtualRendererSize() const override { return _textSize; }
    Node* getVirtualRenderer() override { return _labelRenderer; }
    Node* getLabelRenderer() const { return _labelRenderer; }

protected:
    TextBMFont();
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;
    void layoutGlyphs();

    Node* _labelRenderer = nullptr;  // a protected child holding the glyph sprites
    std::string _fntFile;
    std::string _text;
    std::shared_ptr<const BMFont> _font;
    Size _textSize;
};

// A text drawn from a character map image: characters from `startCharMap` on, each `itemWidth` by
// `itemHeight`, in rows left to right, top to bottom. Characters outside the map leave a gap.
class TextAtlas : public Widget {
public:
    static TextAtlas* create();
    static TextAtlas* create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    static TextAtlas* createInstance() { return create(); }
    ~TextAtlas() override;
    std::string getDescription() const override;
    const char* getReaderName() const override { return "TextAtlasReader"; }

    // False (with a log line) when the image cannot be loaded.
    bool setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                     int itemHeight, const std::string& startCharMap);
    void setString(const std::string& value);
    const std::string& getString() const { return _stringValue; }
    size_t getStringLength() const { return _stringValue.size(); }
    const std::string& getCharMapFile() const { return _charMapFile; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }
    char getStartChar() const { return _startChar; }

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override { return _labelRenderer; }
    Node* getLabelRenderer() const { return _labelRenderer; }

protected:
    TextAtlas();
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;
    void layoutGlyphs();

    Node* _labelRenderer = nullptr;  // a protected child holding the glyph sprites
    std::string _stringValue;
    std::string _charMapFile;
    std::string _startCharMap;
    char _startChar = '0';
    int _itemWidth = 0;
    int _itemHeight = 0;
    Texture2D* _texture = nullptr;  // retained
};

}  // namespace engine

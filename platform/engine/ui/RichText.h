#pragma once

#include <string>
#include <vector>

#include "engine/ui/Widget.h"

namespace engine {

class RichElement : public Ref {
public:
    enum class Type { TEXT, IMAGE, CUSTOM, NEWLINE };

    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }

protected:
    RichElement(Type type, int tag, const Color3B& color, uint8_t opacity)
        : _type(type), _tag(tag), _color(color), _opacity(opacity) {}

    Type _type;
    int _tag;
    Color3B _color;
    uint8_t _opacity;
};

class RichElementText : public RichElement {
public:
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize);
    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }

protected:
    RichElementText(int tag, const Color3B& color, uint8_t opacity, std::string text, std::string fontName,
                    float fontSize);
    std::string _text;
    std::string _fontName;
    float _fontSize;
};

class RichElementImage : public RichElement {
public:
    // filePath is found through the search paths.
    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity,
                                    const std::string& filePath);
    const std::string& getFilePath() const { return _filePath; }

protected:
    RichElementImage(int tag, const Color3B& color, uint8_t opacity, std::string filePath);
    std::string _filePath;
};

class RichElementCustomNode : public RichElement {
public:
    static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* node);
    ~RichElementCustomNode() override;
    Node* getCustomNode() const { return _customNode; }

protected:
    RichElementCustomNode(int tag, const Color3B& color, uint8_t opacity, Node* node);
    Node* _customNode;  // retained
};

// Ends the current line.
class RichElementNewLine : public RichElement {
public:
    static RichElementNewLine* create(int tag, const Color3B& color, uint8_t opacity);

protected:
    RichElementNewLine(int tag, const Color3B& color, uint8_t opacity)
        : RichElement(Type::NEWLINE, tag, color, opacity) {}
};

// Text runs, images and line breaks laid out in lines from the top. With a set width (and the set size
// not ignored) lines wrap at it: between words where possible, else between characters. The layout is
// redone before the next frame is drawn after the elements change (or at once with formatText()).
class RichText : public Widget {
public:
    struct Piece {
        int line;  // from 0, top line first
        int elementTag;
        RichElement::Type type;
        std::string text;  // the part of a text run on this line
        Rect rect;         // in the widget's space
        Node* renderer;
    };

    static RichText* create();
    static RichText* createInstance() { return create(); }
    ~RichText() override;
    bool init() override;
    std::string getDescription() const override;

    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    void removeElement(int index);
    void removeElement(RichElement* element);
    void removeAllElements();
    const std::vector<RichElement*>& getElements() const { return _richElements; }

    void setVerticalSpace(float space);
    float getVerticalSpace() const { return _verticalSpace; }
    void formatText();
    bool isFormatDirty() const { return _formatTextDirty; }
    // The last layout (formatted first when needed).
    const std::vector<Piece>& getPieces();
    int getLineCount();

    void ignoreContentAdaptWithSize(bool ignore) override;
    void onEnter() override;

protected:
    void onVisit() override;
    RichText();
    Widget* createCloneInstance() override;
    // Copies the vertical space and appends the model's elements (shared, not copied).
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;

    std::vector<RichElement*> _richElements;  // retained
    std::vector<Piece> _pieces;
    int _lineCount = 0;
    float _verticalSpace = 0.f;
    bool _formatTextDirty = true;
    bool _formatting = false;
};

}  // namespace engine

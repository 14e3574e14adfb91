#pragma once

#include <tinyxml2.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/ui/RichText.h"

// "#FF8000", "0xFF8000" and "FF8000" are one colour: "#" stands for "0x", the value is read as a signed
// 32-bit hexadecimal number (saturating, negatives in two's complement) and its low 24 bits are RGB.
// Anything unreadable is black.
engine::Color3B stringToColor3B(const std::string& value);

// The mark-up documents are "<?xml ...?><ROOT>" + text (apostrophes turned into double quotes) +
// "</ROOT>", parsed with entities decoded and white space kept.
std::string buildMarkupDocument(const std::string& text, const char* root);
// tinyxml2 keeps an ampersand that starts no reference as plain text, where XML calls the document
// malformed, and decodes a reference to any number: true when every "&" starts one of the five
// predefined entities or a reference to a character XML allows.
bool markupAmpersandsValid(const std::string& text);

// One element of the mark-up, as the walk saw it.
class HTMLNode : public engine::Ref {
public:
    ~HTMLNode() override = default;
    virtual const std::string& getTagName() const { return _tagName; }
    virtual void setTagName(const std::string& name) { _tagName = name; }
    virtual const std::string& getText() const { return _text; }
    virtual void setText(const std::string& text) { _text = text; }
    virtual std::map<std::string, std::string> getAttributes() const { return _attributes; }
    virtual void setAttributes(std::map<std::string, std::string> attributes) {
        _attributes = std::move(attributes);
    }
    virtual engine::RichElement* createRichElement(int tag, const std::string& fontName,
                                                   const engine::Color3B& color, int fontSize) = 0;

    bool hasAttribute(const char* name) const { return _attributes.count(name) != 0; }
    std::string getAttribute(const char* name, const char* fallback) const;
    // Null when the element has no such attribute.
    const std::string* findAttribute(const std::string& name) const;

protected:
    HTMLNode() = default;

private:
    std::string _tagName;
    std::string _text;
    std::map<std::string, std::string> _attributes;
};

// "font" and "data": a text run with the element's own family, color and size.
class FontHTMLNode : public HTMLNode {
public:
    static FontHTMLNode* create();
    engine::RichElement* createRichElement(int tag, const std::string& fontName, const engine::Color3B& color,
                                           int fontSize) override;
};

class BrHTMLNode : public HTMLNode {
public:
    static BrHTMLNode* create();
    engine::RichElement* createRichElement(int tag, const std::string& fontName, const engine::Color3B& color,
                                           int fontSize) override;
};

class ImageHTMLNode : public HTMLNode {
public:
    static ImageHTMLNode* create();
    engine::RichElement* createRichElement(int tag, const std::string& fontName, const engine::Color3B& color,
                                           int fontSize) override;
};

// Makes the node class of one tag name. The registry lives for the whole process.
class HTMLNodeFactory : public engine::Ref {
public:
    ~HTMLNodeFactory() override = default;
    virtual HTMLNode* create() = 0;

    static void init();
    // Null (and "error richtag NAME" logged) for a name nobody registered.
    static HTMLNode* createFromTagName(const char* name);

    // Never freed, so the factories stay reachable (and alive) until the process ends.
    static std::map<std::string, HTMLNodeFactory*>& m_factories;
};

class FontHTMLNodeFactory : public HTMLNodeFactory {
public:
    HTMLNode* create() override { return FontHTMLNode::create(); }
};

class BrHTMLNodeFactory : public HTMLNodeFactory {
public:
    HTMLNode* create() override { return BrHTMLNode::create(); }
};

class ImageHTMLNodeFactory : public HTMLNodeFactory {
public:
    HTMLNode* create() override { return ImageHTMLNode::create(); }
};

// The document of one parse and the nodes it produced (one reference each, dropped on the next parse
// and on destruction).
class HTMLParser {
public:
    HTMLParser();
    ~HTMLParser();
    HTMLParser(const HTMLParser&) = delete;
    HTMLParser& operator=(const HTMLParser&) = delete;

    // The nodes of the text in document order; the caller gets one reference of its own to each.
    std::vector<HTMLNode*> parse(const std::string& text);
    // The node for one element, appended to the list; null when its tag is not registered.
    HTMLNode* pushBackNode(const tinyxml2::XMLElement* element);

private:
    void clearNodes();
    void walk(const tinyxml2::XMLElement* element);

    tinyxml2::XMLDocument _document;
    std::vector<HTMLNode*> _nodes;
};

class RichTextHelper {
public:
    // The rich elements of the mark-up, tagged 1, 2, ... in order; autoreleased, so add them to a
    // widget before the frame ends. Malformed mark-up gives none.
    static std::vector<engine::RichElement*> parseHtml(const std::string& text, const std::string& fontName,
                                                       const engine::Color3B& color, int fontSize);
};

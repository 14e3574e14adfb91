#include "ui/RichTextHelper.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/NumberText.h"
#include "data/StringHelper.h"
#include "engine/base/Log.h"

namespace {

const char* const kProlog = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The characters an XML 1.0 document may hold, also through a reference: tinyxml2 writes any number
// it is given (&#0; ends the text, &#x110000; becomes bytes that are no UTF-8).
bool isXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

bool markupAmpersandsValid(const std::string& text) {
    static const char* const kEntities[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
    // Sections whose content is not parsed for references: an "&" there is plain text.
    static const std::pair<const char*, const char*> kVerbatim[] = {{"<![CDATA[", "]]>"}, {"<!--", "-->"}};
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '<') {
            for (const auto& [open, close] : kVerbatim) {
                if (text.compare(at, std::char_traits<char>::length(open), open) != 0) continue;
                const size_t end = text.find(close, at);
                if (end == std::string::npos) return true;  // unterminated: the parser refuses it
                at = end + std::char_traits<char>::length(close) - 1;
                break;
            }
            continue;
        }
        if (text[at] != '&') continue;
        const size_t p = at + 1;
        bool ok = false;
        for (const char* entity : kEntities)
            if (text.compare(p, std::char_traits<char>::length(entity), entity) == 0) ok = true;
        if (!ok && p < text.size() && text[p] == '#') {
            size_t q = p + 1;
            const bool hex = q < text.size() && text[q] == 'x';
            if (hex) ++q;
            const size_t digits = q;
            uint32_t code = 0;
            while (q < text.size() && (hex ? isHex(text[q]) : isDigit(text[q]))) {
                const uint32_t digit =
                    isDigit(text[q]) ? uint32_t(text[q] - '0') : uint32_t(std::tolower(text[q]) - 'a' + 10);
                // Past the last code point the value only needs to stay out of range.
                code = code > 0x10FFFF ? code : code * (hex ? 16 : 10) + digit;
                ++q;
            }
            ok = q > digits && q < text.size() && text[q] == ';' && isXmlChar(code);
        }
        if (!ok) return false;
    }
    return true;
}

engine::Color3B stringToColor3B(const std::string& value) {
    const std::string text = StringHelper::replace(value, "#", "0x");
    // strtoll reads what "%x" reads (white space, sign, optional 0x, hex digits) and saturates far
    // beyond 32 bits, so the 32-bit clamp below sees every overflow.
    long long number = std::strtoll(text.c_str(), nullptr, 16);
    if (number > INT32_MAX) number = INT32_MAX;
    if (number < INT32_MIN) number = INT32_MIN;
    const auto bits = static_cast<uint32_t>(static_cast<int32_t>(number));
    return engine::Color3B{static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                           static_cast<uint8_t>(bits)};
}

std::string buildMarkupDocument(const std::string& text, const char* root) {
    std::string doc = kProlog;
    doc += '<';
    doc += root;
    doc += '>';
    doc += StringHelper::replace(text, "'", "\"");
    doc += "</";
    doc += root;
    doc += '>';
    return doc;
}

std::string HTMLNode::getAttribute(const char* name, const char* fallback) const {
    auto it = _attributes.find(name);
    return it == _attributes.end() ? std::string(fallback) : it->second;
}

FontHTMLNode* FontHTMLNode::create() {
    return engine::autoreleased(new FontHTMLNode);
}

BrHTMLNode* BrHTMLNode::create() {
    return engine::autoreleased(new BrHTMLNode);
}

ImageHTMLNode* ImageHTMLNode::create() {
    return engine::autoreleased(new ImageHTMLNode);
}

engine::RichElement* FontHTMLNode::createRichElement(int tag, const std::string& fontName,
                                                     const engine::Color3B& color, int fontSize) {
    const engine::Color3B runColor =
        hasAttribute("color") ? stringToColor3B(getAttribute("color", "")) : color;
    const std::string family = hasAttribute("family") ? getAttribute("family", "") : fontName;
    const int size = hasAttribute("size") ? leadingInt(getAttribute("size", "")) : fontSize;
    return engine::RichElementText::create(tag, runColor, 255, getText(), family, static_cast<float>(size));
}

engine::RichElement* BrHTMLNode::createRichElement(int tag, const std::string&, const engine::Color3B& color,
                                                   int) {
    return engine::RichElementNewLine::create(tag, color, 255);
}

engine::RichElement* ImageHTMLNode::createRichElement(int tag, const std::string&, const engine::Color3B&,
                                                      int) {
    return engine::RichElementImage::create(tag, engine::Color3B::WHITE, 255, getAttribute("src", ""));
}

std::map<std::string, HTMLNodeFactory*>& HTMLNodeFactory::m_factories =
    *new std::map<std::string, HTMLNodeFactory*>;

void HTMLNodeFactory::init() {
    static bool s_initialized = false;
    if (s_initialized) return;
    s_initialized = true;
    m_factories["data"] = new FontHTMLNodeFactory;
    m_factories["font"] = new FontHTMLNodeFactory;
    m_factories["br"] = new BrHTMLNodeFactory;
    m_factories["img"] = new ImageHTMLNodeFactory;
}

HTMLNode* HTMLNodeFactory::createFromTagName(const char* name) {
    if (!name) return nullptr;
    auto it = m_factories.find(name);
    if (it == m_factories.end()) {
        engine::log("error richtag %s", name);
        return nullptr;
    }
    return it->second->create();
}

HTMLParser::HTMLParser() : _document(true, tinyxml2::PRESERVE_WHITESPACE) {}

HTMLParser::~HTMLParser() {
    clearNodes();
}

void HTMLParser::clearNodes() {
    for (HTMLNode* node : _nodes) node->release();
    _nodes.clear();
}

std::vector<HTMLNode*> HTMLParser::parse(const std::string& text) {
    clearNodes();
    if (text.empty() || !markupAmpersandsValid(text)) return {};
    const std::string doc = buildMarkupDocument(text, "font");
    // tinyxml2 refuses documents nested deeper than its element depth limit; those fail here too.
    if (_document.Parse(doc.c_str(), doc.size()) != tinyxml2::XML_SUCCESS) return {};
    if (const tinyxml2::XMLElement* root = _document.FirstChildElement()) walk(root);
    for (HTMLNode* node : _nodes) node->retain();
    return _nodes;
}

void HTMLParser::walk(const tinyxml2::XMLElement* element) {
    for (const tinyxml2::XMLNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (const tinyxml2::XMLElement* e = child->ToElement()) {
            if (std::string_view(e->Name()) == "font")
                walk(e);
            else
                pushBackNode(e);
        } else if (const tinyxml2::XMLText* t = child->ToText()) {
            if (!t->Value()) continue;
            if (HTMLNode* node = pushBackNode(element)) node->setText(t->Value());
        }
    }
}

HTMLNode* HTMLParser::pushBackNode(const tinyxml2::XMLElement* element) {
    std::map<std::string, std::string> attributes;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        attributes.emplace(a->Name(), a->Value());
    HTMLNode* node = HTMLNodeFactory::createFromTagName(element->Name());
    if (!node) return nullptr;
    node->setTagName(element->Name());
    node->setAttributes(attributes);
    node->retain();
    _nodes.push_back(node);
    return node;
}

std::vector<engine::RichElement*> RichTextHelper::parseHtml(const std::string& text,
                                                            const std::string& fontName,
                                                            const engine::Color3B& color, int fontSize) {
    std::vector<engine::RichElement*> elements;
    HTMLParser parser;
    HTMLNodeFactory::init();
    std::vector<HTMLNode*> nodes = parser.parse(text);
    int tag = 1;
    for (HTMLNode* node : nodes) {
        if (engine::RichElement* e = node->createRichElement(tag++, fontName, color, fontSize))
            elements.push_back(e);
        node->release();
    }
    return elements;
}

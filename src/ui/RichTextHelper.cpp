/*
 * Turns a small tag mark-up into rich text elements. Text has its ampersands checked, is wrapped
 * in a "font" root and parsed by tinyxml2, and the tree is flattened in document order: a text run
 * takes the attributes of the element around it. parseHtml has two routes from tree to elements.
 * With just the built-in tags registered, ElementWalker makes them directly; otherwise HTMLParser
 * builds nodes through the HTMLNodeFactory registry and each node makes its own. Both routes must
 * agree on order, tags and defaults, so a change to one belongs in the other too.
 */
#include "ui/RichTextHelper.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "core/NumberText.h"
#include "engine/base/Log.h"

namespace {

constexpr const char* kProlog = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// The cast matters: the ctype functions are undefined for negative values, which the bytes of
// UTF-8 text can be where char is signed.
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

// Scans once from left to right and stops at the first "&" that starts no reference: "a &amp; b"
// passes, "a & b" fails because a space follows. Ampersands inside attribute values are checked as
// well, since an ordinary tag is scanned like text.
bool markupAmpersandsValid(const std::string& text) {
    static const char* const kEntities[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
    // Sections whose content is not parsed for references: an "&" there is plain text.
    static const std::pair<const char*, const char*> kVerbatim[] = {{"<![CDATA[", "]]>"}, {"<!--", "-->"}};
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '<') {
            if (at + 1 >= text.size() || text[at + 1] != '!') continue;
            for (const auto& [open, close] : kVerbatim) {
                if (text.compare(at, std::char_traits<char>::length(open), open) != 0) continue;
                const size_t end = text.find(close, at);
                if (end == std::string::npos) return true;  // unterminated: the parser refuses it
                // Lands on the last character of the closing mark, because the loop's ++at still
                // follows. In "<!--&-->x" the close is found at 5, so at becomes 5 + 3 - 1 = 7 and
                // the scan goes on at 8, the "x".
                at = end + std::char_traits<char>::length(close) - 1;
                break;
            }
            continue;
        }
        if (text[at] != '&') continue;
        const size_t p = at + 1;
        bool ok = false;
        // For an "&" that ends the text p equals text.size(), which compare accepts as a position;
        // nothing matches and the text is refused.
        for (const char* entity : kEntities)
            if (text.compare(p, std::char_traits<char>::length(entity), entity) == 0) ok = true;
        if (!ok && p < text.size() && text[p] == '#') {
            size_t q = p + 1;
            // A lower-case "x" alone marks a hexadecimal reference, as in XML; "&#X41;" is left
            // with no decimal digits and is refused.
            const bool hex = q < text.size() && text[q] == 'x';
            if (hex) ++q;
            const size_t digits = q;
            // "&#x41;" gives 4, then 4 * 16 + 1 = 65. A value is multiplied only while it is at
            // most 0x10FFFF, so the product stays far below the 32-bit limit and cannot wrap back
            // into range.
            uint32_t code = 0;
            while (q < text.size() && (hex ? isHex(text[q]) : isDigit(text[q]))) {
                const uint32_t digit =
                    isDigit(text[q]) ? uint32_t(text[q] - '0') : uint32_t(std::tolower(text[q]) - 'a' + 10);
                // Past the last code point the value only needs to stay out of range.
                code = code > 0x10FFFF ? code : code * (hex ? 16 : 10) + digit;
                ++q;
            }
            // At least one digit and the closing ";" are required, so "&#;" and "&#65" both fail.
            ok = q > digits && q < text.size() && text[q] == ';' && isXmlChar(code);
        }
        if (!ok) return false;
    }
    return true;
}

// "#FF8000" becomes "0xFF8000" and gives 255, 128, 0. Text without a readable number gives 0 from
// strtoll, hence black.
engine::Color3B stringToColor3B(const std::string& value) {
    std::string text;
    text.reserve(value.size() + 2);
    for (char c : value) {
        if (c == '#')
            text += "0x";
        else
            text += c;
    }
    // strtoll reads what "%x" reads (white space, sign, optional 0x, hex digits) and saturates far
    // beyond 32 bits, so the 32-bit clamp below sees every overflow.
    long long number = std::strtoll(text.c_str(), nullptr, 16);
    // More than eight digits, or eight starting with 8 or above, saturate: "80FF0000" becomes
    // 0x7FFFFFFF, whose low 24 bits are white. At the other end the clamp leaves 0x80000000, which
    // is black.
    if (number > INT32_MAX) number = INT32_MAX;
    if (number < INT32_MIN) number = INT32_MIN;
    const auto bits = static_cast<uint32_t>(static_cast<int32_t>(number));
    // The narrowing casts keep the low 8 bits of each shift, which drops the top byte of the
    // number.
    return engine::Color3B{static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                           static_cast<uint8_t>(bits)};
}

std::string buildMarkupDocument(const std::string& text, const char* root) {
    const size_t prolog = std::char_traits<char>::length(kProlog);
    const size_t rootLength = std::char_traits<char>::length(root);
    std::string doc;
    // The 5 counts the characters around the two root names: "<", ">", "</" and ">".
    doc.reserve(prolog + text.size() + 2 * rootLength + 5);
    doc.append(kProlog, prolog);
    doc += '<';
    doc += root;
    doc += '>';
    const size_t from = doc.size();
    doc += text;
    // Lets attributes be written with either quote. It also reaches visible text, where an
    // apostrophe survives only as "&apos;", which is decoded later by the parser.
    std::replace(doc.begin() + std::ptrdiff_t(from), doc.end(), '\'', '"');
    doc += "</";
    doc += root;
    doc += '>';
    return doc;
}

// The pointer leads into the node's own map, so it holds until setAttributes is called or the node
// goes.
const std::string* HTMLNode::findAttribute(const std::string& name) const {
    auto it = _attributes.find(name);
    return it == _attributes.end() ? nullptr : &it->second;
}

// An attribute that is present but empty returns "", not the fallback. The fallback must not be
// null, as a std::string is built from it.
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

// What the element does not set comes from the arguments, not from an outer "font": in <font
// size="30">a<font color="#FF0000">b</font></font> the "b" is red but has the caller's size.
// ElementWalker::add repeats these rules.
engine::RichElement* FontHTMLNode::createRichElement(int tag, const std::string& fontName,
                                                     const engine::Color3B& color, int fontSize) {
    static const std::string kColor = "color", kFamily = "family", kSize = "size";
    const std::string* colorValue = findAttribute(kColor);
    const std::string* family = findAttribute(kFamily);
    const std::string* sizeValue = findAttribute(kSize);
    const engine::Color3B runColor = colorValue ? stringToColor3B(*colorValue) : color;
    const int size = sizeValue ? leadingInt(*sizeValue) : fontSize;
    return engine::RichElementText::create(tag, runColor, 255, getText(), family ? *family : fontName,
                                           static_cast<float>(size));
}

engine::RichElement* BrHTMLNode::createRichElement(int tag, const std::string&, const engine::Color3B& color,
                                                   int) {
    return engine::RichElementNewLine::create(tag, color, 255);
}

// The caller's font and colour play no part here; a missing "src" is passed on as an empty path.
engine::RichElement* ImageHTMLNode::createRichElement(int tag, const std::string&, const engine::Color3B&,
                                                      int) {
    return engine::RichElementImage::create(tag, engine::Color3B::WHITE, 255, getAttribute("src", ""));
}

std::map<std::string, HTMLNodeFactory*>& HTMLNodeFactory::m_factories =
    *new std::map<std::string, HTMLNodeFactory*>;

// Runs its body once, so later parses keep whatever was registered since. The first run overwrites
// entries already stored under these four names, so a replacement for one of them has to be
// registered after it.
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

// These arguments must match those of the local document in parseHtml, or the two routes would
// read the same text differently.
HTMLParser::HTMLParser() : _document(true, tinyxml2::PRESERVE_WHITESPACE) {}

HTMLParser::~HTMLParser() {
    clearNodes();
}

void HTMLParser::clearNodes() {
    for (HTMLNode* node : _nodes) node->release();
    _nodes.clear();
}

namespace {

// The root element of the text's mark-up document; null when the text is empty or malformed.
const tinyxml2::XMLElement* parseMarkup(const std::string& text, tinyxml2::XMLDocument& document) {
    // The ampersand check has to come first, since tinyxml2 would accept what it refuses. The
    // element returned belongs to the document and is valid only as long as that is.
    if (text.empty() || !markupAmpersandsValid(text)) return nullptr;
    const std::string doc = buildMarkupDocument(text, "font");
    // tinyxml2 refuses documents nested deeper than its element depth limit; those fail here too.
    if (document.Parse(doc.c_str(), doc.size()) != tinyxml2::XML_SUCCESS) return nullptr;
    // Steps over the XML declaration to the root element.
    return document.FirstChildElement();
}

}  // namespace

// Each node ends up with two references, one for the parser's list and one the caller must
// release. Refused text returns an empty list, as the old nodes are already gone.
std::vector<HTMLNode*> HTMLParser::parse(const std::string& text) {
    clearNodes();
    if (const tinyxml2::XMLElement* root = parseMarkup(text, _document)) walk(root);
    for (HTMLNode* node : _nodes) node->retain();
    return _nodes;
}

// Text is stored with the element directly around it: a<font size="30">b<br/></font>c gives a run
// "a", a run "b" of size 30, a break and a run "c". A "font" without text makes no node.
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
    // emplace leaves an existing entry alone, so the first of two equal names would win, as in
    // ElementWalker::add.
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        attributes.emplace(a->Name(), a->Value());
    HTMLNode* node = HTMLNodeFactory::createFromTagName(element->Name());
    if (!node) return nullptr;
    node->setTagName(element->Name());
    node->setAttributes(std::move(attributes));
    // The parser's own reference, given back by clearNodes.
    node->retain();
    _nodes.push_back(node);
    return node;
}

namespace {

// While the registry holds only the built-in tags, parseHtml makes the elements straight from the
// document: the nodes HTMLParser would make, in the same order, without making them.
bool builtInTagsOnly() {
    // The test is for the exact class: typeid of the dereferenced factory gives its dynamic type,
    // so even a subclass put under "font" selects the node route. A new built-in tag needs the
    // count and the list here changed, and a branch in ElementWalker::add.
    const auto& factories = HTMLNodeFactory::m_factories;
    const auto is = [&](const char* name, const std::type_info& type) {
        auto it = factories.find(name);
        if (it == factories.end() || !it->second) return false;
        const auto& factory = *it->second;
        return typeid(factory) == type;
    };
    return factories.size() == 4 && is("data", typeid(FontHTMLNodeFactory)) &&
           is("font", typeid(FontHTMLNodeFactory)) && is("br", typeid(BrHTMLNodeFactory)) &&
           is("img", typeid(ImageHTMLNodeFactory));
}

// Keeps references to the font name and the output vector, so it must not outlive either;
// parseHtml uses it as a temporary.
class ElementWalker {
public:
    ElementWalker(const std::string& fontName, const engine::Color3B& color, int fontSize,
                  std::vector<engine::RichElement*>& out)
        : _fontName(fontName), _color(color), _fontSize(fontSize), _out(out) {}

    // As HTMLParser::walk: "font" elements are entered, other elements and text make one node each.
    void walk(const tinyxml2::XMLElement* element) {
        for (const tinyxml2::XMLNode* child = element->FirstChild(); child; child = child->NextSibling()) {
            if (const tinyxml2::XMLElement* e = child->ToElement()) {
                if (std::string_view(e->Name()) == "font")
                    walk(e);
                else
                    add(e, "");
            } else if (const tinyxml2::XMLText* t = child->ToText()) {
                if (t->Value()) add(element, t->Value());
            }
        }
    }

private:
    // As the node of the element's tag would make its element.
    void add(const tinyxml2::XMLElement* element, const char* text) {
        const std::string_view name = element->Name();
        if (name == "font" || name == "data") {
            const char* colorValue = nullptr;
            const char* family = nullptr;
            const char* sizeValue = nullptr;
            const char* unused = nullptr;
            // One walk over the attributes; a name given twice reads as its first occurrence.
            for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
                const std::string_view attribute = a->Name();
                // slot refers to one of the four pointers, so a single assignment serves them all;
                // attributes of no interest end in unused.
                const char*& slot = attribute == "color"    ? colorValue
                                    : attribute == "family" ? family
                                    : attribute == "size"   ? sizeValue
                                                            : unused;
                if (!slot) slot = a->Value();
            }
            const engine::Color3B runColor = colorValue ? stringToColor3B(colorValue) : _color;
            const int size = sizeValue ? leadingInt(sizeValue) : _fontSize;
            _out.push_back(engine::RichElementText::create(_tag++, runColor, 255, text,
                                                           family ? std::string(family) : _fontName,
                                                           static_cast<float>(size)));
        } else if (name == "br") {
            _out.push_back(engine::RichElementNewLine::create(_tag++, _color, 255));
        } else if (name == "img") {
            const char* src = element->Attribute("src");
            _out.push_back(engine::RichElementImage::create(_tag++, engine::Color3B::WHITE, 255, src ? src : ""));
        } else {
            // Uses up no tag number, just as the node route gets no node for an unregistered name.
            engine::log("error richtag %s", element->Name());
        }
    }

    const std::string& _fontName;
    engine::Color3B _color;
    int _fontSize;
    std::vector<engine::RichElement*>& _out;
    int _tag = 1;
};

}  // namespace

std::vector<engine::RichElement*> RichTextHelper::parseHtml(const std::string& text,
                                                            const std::string& fontName,
                                                            const engine::Color3B& color, int fontSize) {
    std::vector<engine::RichElement*> elements;
    // Must precede the test below, which fails on a registry still without the built-in tags.
    HTMLNodeFactory::init();
    if (builtInTagsOnly()) {
        // Has to live through the walk, as the names and values read there point into its memory.
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        if (const tinyxml2::XMLElement* root = parseMarkup(text, document))
            ElementWalker(fontName, color, fontSize, elements).walk(root);
        return elements;
    }
    HTMLParser parser;
    std::vector<HTMLNode*> nodes = parser.parse(text);
    int tag = 1;
    // The tag counts nodes, so one that makes no element still uses up its number. The release
    // gives back the reference from parse; the parser drops its own when it is destroyed.
    for (HTMLNode* node : nodes) {
        if (engine::RichElement* e = node->createRichElement(tag++, fontName, color, fontSize))
            elements.push_back(e);
        node->release();
    }
    return elements;
}

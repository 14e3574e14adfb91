/*
 * Reads XML files into reference-counted documents and hands out nodes over them. readDocument
 * loads and parses a file and gives its caller one reference: loadXML passes that on to
 * autorelease, while parseXML releases it after walking the root's children. The tinyxml2 nodes
 * belong to their document, so each XmlNode retains its owner.
 */
#include "data/XmlReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "engine/io/FileUtils.h"

namespace {

// tinyxml2 takes several top-level elements, and text beside them, where a well-formed document has
// one element with only comments, declarations and blanks around it.
bool hasOneRoot(const tinyxml2::XMLDocument& document) {
    int elements = 0;
    for (const tinyxml2::XMLNode* n = document.FirstChild(); n; n = n->NextSibling()) {
        if (n->ToElement() && ++elements > 1) return false;
        const tinyxml2::XMLText* text = n->ToText();
        // strspn counts the leading blanks, so a count equal to the length means the text is all
        // blank. A CDATA section is refused even when blank.
        if (text && (text->CData() || std::strspn(text->Value(), " \t\r\n") != std::strlen(text->Value())))
            return false;
    }
    // No element at all also passes, as with a file holding only a comment; getRootElement then
    // gives an empty node and parseXML makes no calls.
    return true;
}

}  // namespace

XmlDocument::XmlDocument() : _document(new tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE)) {}

XmlDocument::~XmlDocument() {
    delete _document;
}

bool XmlDocument::parse(const std::string& text) {
    return _document->Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS && hasOneRoot(*_document);
}

XmlNode* XmlDocument::getRootElement() {
    return engine::autoreleased(new XmlNode(_document->FirstChildElement(), this));
}

XmlNode::XmlNode(tinyxml2::XMLNode* node, XmlDocument* owner) : _node(node), _owner(owner) {
    // Without this reference, releasing the document would free the tinyxml2 node under _node.
    if (_owner) _owner->retain();
}

XmlNode::~XmlNode() {
    if (_owner) _owner->release();
}

std::string XmlNode::getAttribute(const char* name) const {
    const tinyxml2::XMLElement* element = _node ? _node->ToElement() : nullptr;
    const char* value = element && name ? element->Attribute(name) : nullptr;
    return value ? value : "";
}

std::map<std::string, std::string> XmlNode::getAttributes() const {
    std::map<std::string, std::string> attributes;
    const tinyxml2::XMLElement* element = _node ? _node->ToElement() : nullptr;
    if (element == nullptr) return attributes;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        attributes.emplace(a->Name(), a->Value());
    return attributes;
}

std::vector<XmlNode*> XmlNode::getElements(const char* name) const {
    std::vector<XmlNode*> elements;
    if (_node == nullptr) return elements;
    // A null name matches any element. Each node is autoreleased, so a caller that keeps one must
    // retain it.
    for (tinyxml2::XMLElement* e = _node->FirstChildElement(name); e; e = e->NextSiblingElement(name))
        elements.push_back(engine::autoreleased(new XmlNode(e, _owner)));
    return elements;
}

namespace {

XmlDocument* readDocument(const std::string& path) {
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile(path);
    // An empty file and an unreadable one both end here, as both give empty text.
    if (text.empty()) return nullptr;
    auto* document = new XmlDocument();
    if (!document->parse(text)) {
        document->release();
        return nullptr;
    }
    return document;
}

}  // namespace

XmlDocument* XmlReader::loadXML(const std::string& path) {
    return engine::autoreleased(readDocument(path));
}

bool XmlReader::parseXML(const std::string& path, const std::function<void(XmlNode*)>& callback) {
    XmlDocument* document = readDocument(path);
    if (document == nullptr) return false;
    tinyxml2::XMLElement* root = document->getDocument()->FirstChildElement();
    // One node serves for all children: setNode repoints it, so a callback that keeps the pointer
    // would see it move to the next child.
    auto* node = new XmlNode(root, document);
    if (root) {
        for (tinyxml2::XMLElement* child = root->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            node->setNode(child);
            if (callback) callback(node);
        }
    }
    // The node gives back its own reference to the document first; the second release drops the
    // one from readDocument.
    node->release();
    document->release();
    return true;
}

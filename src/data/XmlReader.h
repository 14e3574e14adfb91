#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace tinyxml2 {
class XMLDocument;
class XMLNode;
}  // namespace tinyxml2

// A parsed XML document for scripts (entities decoded, white space preserved, like the data tables).
class XmlDocument : public engine::Ref {
public:
    XmlDocument();
    ~XmlDocument() override;
    // False when the text is not a well-formed document.
    bool parse(const std::string& text);
    tinyxml2::XMLDocument* getDocument() const { return _document; }
    // A node for the first element; an empty node when there is none.
    class XmlNode* getRootElement();

private:
    tinyxml2::XMLDocument* _document;
};

// One element of a document. The node holds a reference to its document, so a script that keeps a
// node never reads a freed document.
class XmlNode : public engine::Ref {
public:
    XmlNode(tinyxml2::XMLNode* node, XmlDocument* owner);
    ~XmlNode() override;

    std::string getAttribute(const char* name) const;
    std::map<std::string, std::string> getAttributes() const;
    // Child elements in document order, only those named `name` when it is given.
    std::vector<XmlNode*> getElements(const char* name = nullptr) const;

    tinyxml2::XMLNode* getNode() const { return _node; }
    void setNode(tinyxml2::XMLNode* node) { _node = node; }

private:
    tinyxml2::XMLNode* _node;
    XmlDocument* _owner;
};

class XmlReader {
public:
    // The file through the search paths, parsed; null when it cannot be read or does not parse.
    static XmlDocument* loadXML(const std::string& path);
    // Calls `callback` once per child element of the root, with one node object pointed at each in
    // turn (valid during the call). False when the file cannot be read or does not parse.
    static bool parseXML(const std::string& path, const std::function<void(XmlNode*)>& callback);
};

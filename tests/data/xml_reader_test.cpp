/*
 * Covers both ways of reading XML: loadXML(), which returns a document to navigate, and
 * parseXML(), which hands each child element of the root to a callback. Every test writes its
 * files into the fixture's own folder, which is the search path, and reads them by relative name.
 * Documents belong to the autorelease pool, so a test that clears the pool needs its own reference
 * to what it goes on using.
 */
#include "data/XmlReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "engine/base/AutoreleasePool.h"

namespace {

class XmlReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::freshProcessState();
        useSearchPaths({_dir.folder()});
    }
    void TearDown() override { testsupport::freshProcessState(); }
    // Created with the fixture object, so the folder exists before SetUp() makes it the search
    // path, and it outlasts TearDown().
    TempDir _dir;
};

const char kHeroes[] =
    "<?xml version=\"1.0\"?>\n"
    "<heroes version=\"2\">\n"
    "  <!-- a comment -->\n"
    "  <hero id=\"1\" name=\"Ana &amp; Bo\" title=\"  spaced  \"/>\n"
    "  text\n"
    "  <item id=\"x\"/>\n"
    "  <hero id=\"2\" name=\"Cy\"><skill level=\"3\"/></hero>\n"
    "</heroes>\n";

TEST_F(XmlReaderTest, DocumentNodesGiveAttributesAndChildElements) {
    _dir.write("data/heroes.xml", kHeroes);
    XmlDocument* doc = XmlReader::loadXML("data/heroes.xml");
    ASSERT_NE(doc, nullptr);
    XmlNode* root = doc->getRootElement();
    EXPECT_EQ(root->getAttribute("version"), "2");
    EXPECT_EQ(root->getAttribute("missing"), "");

    // The comment and the text are no elements, which leaves hero, item and hero; asking by name
    // then drops the item.
    std::vector<XmlNode*> all = root->getElements();
    ASSERT_EQ(all.size(), 3u);
    std::vector<XmlNode*> heroes = root->getElements("hero");
    ASSERT_EQ(heroes.size(), 2u);
    EXPECT_EQ(heroes[0]->getAttributes(), (std::map<std::string, std::string>{
                                              {"id", "1"}, {"name", "Ana & Bo"}, {"title", "  spaced  "}}));
    EXPECT_EQ(heroes[1]->getElements("skill")[0]->getAttribute("level"), "3");
    EXPECT_TRUE(heroes[0]->getElements().empty());
}

TEST_F(XmlReaderTest, NodeKeepsItsDocument) {
    _dir.write("data/heroes.xml", kHeroes);
    XmlDocument* doc = XmlReader::loadXML("data/heroes.xml");
    ASSERT_NE(doc, nullptr);
    // Clearing the pool leaves this reference to one node, and the node must keep its document
    // alive for the attribute to be readable. The doc pointer itself is not to be used after that.
    engine::RefPtr<XmlNode> kept(doc->getRootElement()->getElements("hero")[1]);
    engine::AutoreleasePool::getInstance()->clear();  // the document's own reference goes
    EXPECT_EQ(kept->getAttribute("name"), "Cy");
}

TEST_F(XmlReaderTest, UnreadableOrMalformedFilesGiveNothing) {
    _dir.write("bad.xml", "<a><b></a>");
    _dir.write("empty.xml", "");
    _dir.write("comments.xml", "<?xml version=\"1.0\"?><!-- only -->");
    // tinyxml2 parses these, yet a document has one root element and no text around it.
    _dir.write("two-roots.xml", "<r a=\"1\"/><r2/>");
    _dir.write("two-roots-declared.xml", "<?xml version=\"1.0\"?>\n<heroes/>\n<!-- x -->\n<heroes/>\n");
    _dir.write("text-before.xml", "hello <r/>");
    _dir.write("cdata-after.xml", "<r/><![CDATA[x]]>");
    for (const char* name : {"missing.xml", "bad.xml", "empty.xml", "two-roots.xml", "two-roots-declared.xml",
                             "text-before.xml", "cdata-after.xml"}) {
        EXPECT_EQ(XmlReader::loadXML(name), nullptr) << name;
        // The callback must not run even once, not even for a first root that is well formed, as
        // in two-roots.xml.
        EXPECT_FALSE(XmlReader::parseXML(name, [](XmlNode*) { FAIL(); })) << name;
    }
    // No element at all: nothing is walked, and the root is an empty node.
    int calls = 0;
    XmlReader::parseXML("comments.xml", [&](XmlNode*) { ++calls; });
    EXPECT_EQ(calls, 0);
    // Either result is accepted for a file without elements; if a document does come back, its
    // root must be usable and empty.
    if (XmlDocument* doc = XmlReader::loadXML("comments.xml")) {
        XmlNode* root = doc->getRootElement();
        EXPECT_EQ(root->getAttribute("x"), "");
        EXPECT_TRUE(root->getAttributes().empty());
        EXPECT_TRUE(root->getElements().empty());
    }
}

TEST_F(XmlReaderTest, ParseWalksTheRootsChildElementsInOrder) {
    _dir.write("data/heroes.xml", kHeroes);
    _dir.write("data/none.xml", "<root>only text<!-- and a comment --></root>");
    std::vector<std::string> seen;
    EXPECT_TRUE(XmlReader::parseXML("data/heroes.xml", [&](XmlNode* node) {
        seen.push_back(node->getAttribute("id") + ":" + std::to_string(node->getElements().size()));
    }));
    // The number after the colon counts child elements. The skill inside the second hero shows up
    // only in that count and gets no call of its own.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:0", "x:0", "2:1"}));
    int calls = 0;
    // A root without child elements is a success with no calls, unlike a file that cannot be read,
    // which gives false.
    EXPECT_TRUE(XmlReader::parseXML("data/none.xml", [&](XmlNode*) { ++calls; }));
    EXPECT_EQ(calls, 0);
}

}  // namespace

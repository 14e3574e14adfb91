/*
 * Loads layouts through the engine's GUIReader and checks that each class name in the JSON makes
 * the right custom widget with its options applied. The helper `load` wraps the given child
 * records in a root panel, writes the file and reads it back, and `find` fetches a child by name
 * in the expected type. The first test is about names and registration, the second about how a
 * rich text record is read.
 */
#include <gtest/gtest.h>

#include "../support/UiTest.h"
#include "engine/studio/GUIReader.h"
#include "engine/studio/ObjectFactory.h"
#include "ui/Coverflow.h"
#include "ui/CustomBackground.h"
#include "ui/CustomRichText.h"
#include "ui/CustomScrollView.h"
#include "ui/UiRegistration.h"

class ReadersTest : public testsupport::ScreenTest {
protected:
    // `children` is pasted in as written, so it must be a comma-separated list of JSON objects.
    // Each call overwrites the same file.
    engine::Widget* load(const std::string& children) {
        writeAsset(
            "publish/ui_t/ui_t.ExportJson",
            R"({"widgetTree": {"classname": "Panel", "options": {"name": "root", "width": 960, "height": 640},
                       "children": [)" +
                children + "]}}");
        return engine::GUIReader::getInstance()->widgetFromJsonFile("publish/ui_t/ui_t.ExportJson");
    }
    // A null root, an unknown name and a widget of another class all give null, so a single null
    // check in the test covers the three.
    template <typename T>
    static T* find(engine::Widget* root, const char* name) {
        return dynamic_cast<T*>(root ? root->getChildByName(name) : nullptr);
    }
};

TEST_F(ReadersTest, TheCustomClassesLoadUnderTheirNames) {
    registerSceneUiClasses();
    engine::Widget* root = load(R"(
        {"classname": "Panel", "options": {"name": "w://CustomScrollView", "width": 100, "height": 50}},
        {"classname": "CustomScrollView", "options": {"name": "map"}},
        {"classname": "Coverflow", "options": {"name": "heroes", "width": 960, "touchAble": true}},
        {"classname": "Background", "options": {"name": "bg"}},
        {"classname": "CustomBackground", "options": {"name": "bg2"}},
        {"classname": "CustomGridView", "options": {"name": "grid"}},
        {"classname": "RichText", "options": {"name": "notice"}})");
    ASSERT_NE(root, nullptr);
    auto* placeholder = find<CustomScrollView>(root, "w://CustomScrollView");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getContentSize(), engine::Size(100, 50));
    EXPECT_NE(find<CustomScrollView>(root, "map"), nullptr);
    auto* heroes = find<Coverflow>(root, "heroes");
    ASSERT_NE(heroes, nullptr);
    EXPECT_TRUE(heroes->isTouchEnabled());
    // Two class names, Background and CustomBackground, lead to the same type.
    EXPECT_NE(find<CustomBackground>(root, "bg"), nullptr);
    EXPECT_NE(find<CustomBackground>(root, "bg2"), nullptr);
    EXPECT_NE(find<CustomGridView>(root, "grid"), nullptr);
    EXPECT_NE(find<CustomRichText>(root, "notice"), nullptr);
    auto* factory = engine::ObjectFactory::getInstance();
    // The readers are looked up by name in the object factory, so they have to be registered there
    // besides the widgets themselves.
    for (const char* name : {"CustomLayoutReader", "CustomRichTextReader", "CoverflowReader",
                             "CustomScrollViewReader", "BackgroundReader", "RichTextReader"})
        EXPECT_TRUE(factory->isRegistered(name)) << name;
}

TEST_F(ReadersTest, RichTextRecordsSetTheDefaultsThenTheText) {
    engine::Widget* root = load(R"(
        {"classname": "CustomRichText", "options": {"name": "a", "fontSize": 20, "colorR": 255, "colorG": 0,
                                                    "text": "hello", "opacity": 300, "anchorPointX": 0}},
        {"classname": "CustomRichText", "options": {"name": "b", "fontSize": "big", "colorR": "red",
                                                    "fontName": 7, "text": ["x"]}},
        {"classname": "CustomRichText", "options": {"name": "c", "fontName": "Mono",
                                                    "text": "<font color='#00FF00'>x</font>y"}})");
    ASSERT_NE(root, nullptr);
    auto* a = find<CustomRichText>(root, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getFontSize(), 20);
    // colorB is absent from the record and keeps its default of 255, while red and green are taken
    // from it.
    EXPECT_EQ(a->getFontColor(), (engine::Color3B{255, 0, 255}));
    // The opacity is cut to eight bits and not clamped: 300 - 256 = 44.
    EXPECT_EQ(a->getOpacity(), 44);
    EXPECT_EQ(a->getAnchorPoint().x, 0);
    ASSERT_EQ(a->getElements().size(), 1u);
    EXPECT_EQ(a->getElements()[0]->getColor(), (engine::Color3B{255, 0, 255}));
    // The run has the record's size because the defaults are set before the text; a later change
    // of default would not reach it. The cast relies on plain text giving a RichElementText.
    EXPECT_EQ(static_cast<engine::RichElementText*>(a->getElements()[0])->getFontSize(), 20);

    auto* b = find<CustomRichText>(root, "b");  // wrong types keep the defaults
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getFontSize(), 16);
    EXPECT_EQ(b->getFontName(), "");
    EXPECT_EQ(b->getFontColor(), engine::Color3B::WHITE);
    // A text that is not a string is ignored, so no run is made at all.
    EXPECT_TRUE(b->getElements().empty());

    auto* c = find<CustomRichText>(root, "c");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->getElements().size(), 2u);
    // The text after the closing tag uses the record's font name, while the colour in the font tag
    // applies to "x" alone.
    EXPECT_EQ(static_cast<engine::RichElementText*>(c->getElements()[1])->getFontName(), "Mono");
    EXPECT_EQ(c->getElements()[0]->getColor(), (engine::Color3B{0, 255, 0}));
}

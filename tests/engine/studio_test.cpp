/*
 * Loads layouts from exported JSON through GUIReader and checks the widget trees, animations and
 * log messages that result. Some tests read a fixture from disk; others write a small document
 * into the test's asset folder first. For its own widget and reader classes a test registers
 * creators under a name, and these names are looked up while the tree is built, so registration
 * has to come before loading. The later tests feed malformed or extreme input and check which
 * parts still load.
 */
#include <gtest/gtest.h>

#include "engine/actions/ActionInstant.h"
#include "engine/nodes/Sprite.h"
#include "engine/studio/GUIReader.h"
#include "engine/studio/ObjectFactory.h"
#include "engine/studio/WidgetReader.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIHelper.h"
#include "../support/UiTest.h"

using namespace engine;
using testsupport::UiTest;

namespace {

class StudioTest : public UiTest {
protected:
    // The factory is shared by all tests, so a name left registered by one could change how a
    // later layout resolves. The list has to hold each name registered below. It runs whether or
    // not the test used a name, so a removal can meet an unregistered one.
    void TearDown() override {
        for (const char* name : {"Gadget", "GadgetReader", "Mystery", "Shelf", "ui_host/ui_host.ExportJson"})
            ObjectFactory::getInstance()->removeType(name);
        UiTest::TearDown();
    }
    GUIReader* reader = GUIReader::getInstance();
    // Gives null both when no widget has the name and when the widget found has another type, so a
    // non-null result checks the two together.
    template <typename T>
    T* find(Widget* root, const std::string& name) {
        return dynamic_cast<T*>(Helper::seekWidgetByName(root, name));
    }
    // The extra text is pasted between two members, so when given it must start with a comma and
    // end without one.
    std::string layout(const std::string& tree, const std::string& extra = "") {
        return "{\"designWidth\":960,\"designHeight\":640" + extra + ",\"widgetTree\":" + tree + "}";
    }
};

class Gadget : public Layout {
public:
    static Ref* createInstance() {
        return initialized(new Gadget);
    }
    // Stays empty unless GadgetReader handled the widget, which lets a test tell which reader ran.
    std::string applied;
};

// Reads what a registered reader would, and records the options it was given.
class GadgetReader : public WidgetReader {
public:
    // Unlike Gadget's creator, this hands out one object that lives as long as the process, so the
    // mark of a read goes into the gadget and not into the reader.
    static Ref* createInstance() {
        static GadgetReader* instance = new GadgetReader;
        return instance;
    }
    // The base reader goes first so that the common options, such as x, are applied too. Widgets
    // of another type get those options and no mark.
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override {
        WidgetReader::setPropsFromJsonDictionary(widget, options);
        if (auto* g = dynamic_cast<Gadget*>(widget)) g->applied = "gadget reader";
    }
};

}  // namespace

TEST_F(StudioTest, ClassNameRule) {
    const struct {
        const char *classname, *name, *expected;
    } cases[] = {
        {"Panel", "root", "Panel"},
        {"Panel", "w://ui_city/ui_city.ExportJson", "ui_city/ui_city.ExportJson"},
        {"Panel", "w://ui_city/ui_city.ExportJson#2", "ui_city/ui_city.ExportJson"},
        {"Panel", "w://a#b#c", "a"},
        {"Panel", "w://ui_city#", "ui_city#"},
        {"Panel", "w://", ""},
        {"Button", "W://upper", "Button"},
        {"Label", "xw://x", "Label"},
    };
    for (const auto& c : cases) EXPECT_EQ(GUIReader::classNameFor(c.classname, c.name), c.expected) << c.name;
}

TEST_F(StudioTest, EditorLayoutBuildsTheWholeTree) {
    FileUtils::getInstance()->setDefaultResourceRootPath(std::string(CITADEL_FIXTURES) + "/engine/");
    const std::string file = "publish/ui_demo/ui_demo.ExportJson";
    Widget* root = reader->widgetFromJsonFile(file);
    ASSERT_NE(root, nullptr);
    // Holds a reference for the rest of the test, so the root outlives the reads below.
    RefPtr<Widget> keep(root);
    // Sheets are recorded with the layout's folder in front, while their frames go into the shared
    // cache under bare names.
    EXPECT_EQ(root->getLayoutTextureFiles(), std::vector<std::string>{"publish/ui_demo/ui_demo0.plist"});
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("btn_normal.png"), nullptr);
    EXPECT_EQ(reader->getFileDesignSize(file), Size(960, 640));
    EXPECT_EQ(reader->getFilePath(), "") << "restored after the read";

    ASSERT_NE(dynamic_cast<Layout*>(root), nullptr);
    EXPECT_EQ(root->getName(), "Panel");
    EXPECT_EQ(root->getContentSize(), Size(960, 640));
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0, 0));

    auto* inner = find<Layout>(root, "pnl_inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getBackGroundImageFile(), "publish/ui_demo/image/bg.png")
        << "files lie below the layout's folder";
    EXPECT_EQ(inner->getBackGroundImageTextureSize(), Size(96, 48));
    EXPECT_EQ(inner->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
    EXPECT_EQ(inner->getBackGroundColor(), (Color3B{150, 200, 255}));
    EXPECT_EQ(inner->getLocalZOrder(), 1);

    auto* icon = find<ImageView>(inner, "img_icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getContentSize(), Size(22, 30)) << "an atlas frame's untrimmed size";
    EXPECT_TRUE(icon->getImageRenderer()->isTextureRectRotated());

    auto* button = find<Button>(root, "btn_ok");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getPosition(), Vec2(480, 100));
    EXPECT_EQ(button->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(button->getContentSize(), Size(60, 30));
    EXPECT_EQ(button->getTitleText(), "OK");
    EXPECT_EQ(button->getTitleFontSize(), 24.f);
    EXPECT_EQ(button->getTitleColor(), (Color3B{10, 20, 30}));
    EXPECT_EQ(button->getNormalTextureType(), Widget::TextureResType::PLIST);
    EXPECT_EQ(button->getTag(), 5);
    EXPECT_EQ(button->getActionTag(), 12);
    EXPECT_TRUE(button->isTouchEnabled());

    auto* title = find<Text>(root, "lbl_title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "Citadel");
    EXPECT_EQ(title->getFontSize(), 30.f);
    EXPECT_EQ(title->getContentSize(), TextMetrics::measure("Citadel", "", 30)) << "ignoreSize: measured";
    EXPECT_EQ(title->getTextHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(title->getColor(), (Color3B{255, 255, 0}));

    auto* bar = find<LoadingBar>(root, "bar_load");
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 40);
    EXPECT_EQ(bar->getBarRenderer()->getTextureRect(), Rect(0, 0, 80, 16));

    auto* scroll = find<ScrollView>(root, "scroll_list");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(100, 400));
    EXPECT_TRUE(scroll->isClippingEnabled());
    EXPECT_TRUE(scroll->isBounceEnabled());
    auto* item = find<Button>(root, "btn_item");
    ASSERT_NE(item, nullptr);
    // Children of a scroll view go into its inner container, so the parent is that container and
    // not the scroll view.
    EXPECT_EQ(item->getParent(), scroll->getInnerContainer());
}

TEST_F(StudioTest, LayoutAnimationPlaysByFileAndActionName) {
    FileUtils::getInstance()->setDefaultResourceRootPath(std::string(CITADEL_FIXTURES) + "/engine/");
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    frame();
    Widget* root = reader->widgetFromJsonFile("publish/ui_demo/ui_demo.ExportJson");
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    auto* button = find<Button>(root, "btn_ok");

    int done = 0;
    auto* am = ActionManagerEx::getInstance();
    // The animation is known by the layout's file name without folders; the callback counts
    // completions.
    ActionObject* action =
        am->playActionByName("ui_demo.ExportJson", "fly_in", CallFunc::create([&] { ++done; }));
    ASSERT_NE(action, nullptr);
    EXPECT_FLOAT_EQ(action->getTotalTime(), 1.0f);
    frame(0);  // the first step shows the first frame
    EXPECT_FLOAT_EQ(button->getPositionY(), 0);
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(button->getOpacity(), 0);
    // Half of the 1.0 second total: y has gone halfway from 0 to 100, which is 50, while x keeps
    // its 480.
    frame(0.5f);
    EXPECT_NEAR(button->getPositionY(), 50, 0.01);
    EXPECT_EQ(button->getPositionX(), 480);
    frame(0.5f);
    // Steps past the end, so the completion callback has run by the time done is checked.
    frame(0.1f);
    EXPECT_FLOAT_EQ(button->getPositionY(), 100);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(action->isPlaying());

    LogCapture cap;
    EXPECT_EQ(am->playActionByName("ui_demo.ExportJson", "nope"), nullptr);
    EXPECT_EQ(am->playActionByName("publish/ui_demo/ui_demo.ExportJson", "fly_in"), nullptr) << "no folders";
    EXPECT_EQ(cap.count("ActionManagerEx"), 2u);

    // Once the panel is gone, playing does nothing.
    root->removeFromParent();
    frame();
    EXPECT_NE(am->getActionByName("ui_demo.ExportJson", "fly_in"), nullptr);
    // The action is still registered, but the panel is gone, so the callback doesn't fire even
    // after 2 seconds, twice the action's length.
    am->playActionByName("ui_demo.ExportJson", "fly_in", CallFunc::create([&] { ++done; }));
    frame(2);
    EXPECT_EQ(done, 1);
}

TEST_F(StudioTest, RegisteredClassesAndReaders) {
    auto* factory = ObjectFactory::getInstance();
    factory->registerType("Gadget", &Gadget::createInstance);
    factory->registerType("GadgetReader", &GadgetReader::createInstance);
    factory->registerType("Mystery", &Gadget::createInstance);  // no reader of its own
    factory->registerType("ui_host/ui_host.ExportJson", [] { return Layout::createInstance(); });
    assets.write("l.ExportJson",
                 layout(R"({"classname":"Panel","options":{"name":"root","width":10,"height":10},
        "children":[
          {"classname":"Panel","options":{"name":"w://Gadget#1","x":5}},
          {"classname":"Panel","options":{"name":"mystery","x":6}},
          {"classname":"Mystery","options":{"name":"m2","customProperty":"speed=3","width":40,"anchorPointX":0.25}},
          {"classname":"Panel","options":{"name":"w://ui_host/ui_host.ExportJson#3"}},
          {"classname":"Button","options":{"name":"w://NotRegistered","text":"still a button"}}]})"));
    Widget* root = reader->widgetFromJsonFile("l.ExportJson");
    ASSERT_NE(root, nullptr);
    // The class is cut down to Gadget, but the widget keeps its full name, prefix and #1 included.
    auto* gadget = find<Gadget>(root, "w://Gadget#1");
    ASSERT_NE(gadget, nullptr) << "made through the factory under the w:// class name";
    EXPECT_EQ(gadget->applied, "gadget reader");
    EXPECT_EQ(gadget->getPositionX(), 5);
    EXPECT_EQ(find<Gadget>(root, "mystery"), nullptr) << "a plain Panel record stays a panel";
    auto* m2 = find<Gadget>(root, "m2");
    ASSERT_NE(m2, nullptr);
    // With no reader registered for Mystery the mark stays empty, while the ordinary options, such
    // as width and customProperty, still apply.
    EXPECT_EQ(m2->applied, "") << "no MysteryReader: the type's own reader";
    EXPECT_EQ(m2->getContentSize().width, 40);
    EXPECT_EQ(m2->getAnchorPoint(), Vec2(0.25f, 0.f));
    EXPECT_EQ(m2->getCustomProperty(), "speed=3");
    EXPECT_NE(find<Layout>(root, "w://ui_host/ui_host.ExportJson#3"), nullptr);
    auto* fallback = find<Button>(root, "w://NotRegistered");
    ASSERT_NE(fallback, nullptr) << "an unregistered w:// class falls back to the record's class";
    EXPECT_EQ(fallback->getTitleText(), "still a button");
}

// A game's list with no reader of its own: read as a list, which is also a scroll view and a panel.
class Shelf : public ListView {
public:
    static Ref* createInstance() { return initialized(new Shelf); }
};

// One record mixes options from several levels: itemMargin for the list, innerWidth and direction
// for the scroll view, clipAble for the panel, and customProperty, which a panel takes as well. If
// the read skipped one of these levels, a check below would fail.
TEST_F(StudioTest, AGameSubclassIsReadByItsNearestEngineBase) {
    ObjectFactory::getInstance()->registerType("Shelf", &Shelf::createInstance);
    assets.write("l.ExportJson", layout(R"({"classname":"Panel","options":{"name":"root"},"children":[
        {"classname":"Shelf","options":{"name":"shelf","width":50,"height":40,"itemMargin":7,
                                        "innerWidth":80,"direction":2,"clipAble":true,"customProperty":"rows=2"}}]})"));
    Widget* root = reader->widgetFromJsonFile("l.ExportJson");
    ASSERT_NE(root, nullptr);
    auto* shelf = find<Shelf>(root, "shelf");
    ASSERT_NE(shelf, nullptr);
    EXPECT_EQ(shelf->getItemsMargin(), 7) << "the list's options";
    EXPECT_EQ(shelf->getDirection(), ScrollView::Direction(2)) << "the scroll view's options";
    EXPECT_EQ(shelf->getInnerContainerSize().width, 80);
    EXPECT_TRUE(shelf->isClippingEnabled()) << "the panel's options";
    EXPECT_EQ(shelf->getCustomProperty(), "rows=2");
}

TEST_F(StudioTest, BadLayoutsNeverCrash) {
    png("sheet.png", 16, 16);
    atlas("bad/ok.plist", "../sheet.png", {{"ok.png", 0, 0, 4, 4, false}});
    assets.write("bad/broken.plist", "<plist><dict>");
    // A well-formed button placed beside the damage, to show that one bad part doesn't take its
    // neighbours down.
    const std::string good = R"({"classname":"Button","options":{"name":"survivor"}})";
    const std::string withGood = R"({"classname":"Panel","children":[)" + good + "]}";
    // The loads flag says whether a root comes back. The logged text must appear in the log; null
    // means the log isn't checked for that case.
    const struct {
        const char* name;
        std::string json;  // empty: the file is not written
        bool loads;
        const char* logged;
    } cases[] = {
        {"missing", "", false, "not found"},
        {"not json", "{\"widgetTree\": [1, 2", false, "not a JSON layout"},
        {"array document", "[1,2,3]", false, "not a JSON layout"},
        {"no tree", "{\"textures\":[]}", false, "no widget tree"},
        {"tree of wrong type", "{\"widgetTree\":\"Panel\"}", false, "no widget tree"},
        {"unknown root class", layout(R"({"classname":"NoSuchRoot","children":[)" + good + "]}"), true,
         "unknown widget class NoSuchRoot, loaded as a panel"},
        {"root without class", layout(R"({"options":{}})"), false, "no class name"},
        {"unknown child keeps its children",
         layout(R"({"classname":"Panel","children":[{"classname":"NoSuchWidget","children":[)" + good +
                "]}," + good + "]}"),
         true, "unknown widget class NoSuchWidget, loaded as a panel"},
        {"bad children entries",
         layout(R"({"classname":"Panel","options":"nope","children":[5,"x",null,)" + good + "]}"), true,
         nullptr},
        {"children not an array",
         layout(R"({"classname":"Panel","children":{"a":1},"options":{"name":"survivor"}})"), true, nullptr},
        {"textures not an array", layout(withGood, R"(,"textures":"ok.plist")"), true, nullptr},
        {"bad animation", layout(withGood, R"(,"animation":{"actionlist":[1,{"name":5,
            "actionnodelist":[{"ActionTag":"x","actionframelist":[null,{"frameid":"3"}]}]}]})"),
         true, nullptr},
        {"image of a missing frame", layout(R"({"classname":"ImageView","options":{"name":"survivor",
            "fileNameData":{"path":"nope.png","resourceType":1}}})"),
         true, "nope.png"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter also advances for the missing case, so each case has its own path and none
        // finds another's document.
        const std::string file = "bad/layout" + std::to_string(n++) + ".ExportJson";
        if (!c.json.empty()) assets.write(file, c.json);
        // A new capture for each case keeps earlier messages from satisfying a later check.
        LogCapture cap;
        Widget* root = reader->widgetFromJsonFile(file);
        EXPECT_EQ(root != nullptr, c.loads) << c.name;
        if (c.logged) {
            EXPECT_TRUE(cap.contains(c.logged)) << c.name;
        }
        if (root) {
            // Holds for each case that loads, since all of those documents contain a widget named
            // survivor.
            EXPECT_NE(Helper::seekWidgetByName(root, "survivor"), nullptr) << c.name;
        }
    }
}

TEST_F(StudioTest, UnreadableSheetsAreSkippedAndNotRecorded) {
    png("sheet.png", 16, 16);
    atlas("ui/ok.plist", "../sheet.png", {{"ok.png", 0, 0, 4, 4, false}});
    assets.write("ui/broken.plist", "<plist><dict>");
    assets.write("ui/l.ExportJson",
                 layout(R"({"classname":"Panel"})",
                        R"(,"textures":["ok.plist",5,"",null,"broken.plist","absent.plist"])"));
    LogCapture cap;
    Widget* root = reader->widgetFromJsonFile("ui/l.ExportJson");
    ASSERT_NE(root, nullptr);
    // Only the sheet that loaded is recorded: 5 and null aren't sheet names, broken.plist is cut
    // short and absent.plist was never written. The layout itself loads regardless.
    EXPECT_EQ(root->getLayoutTextureFiles(), std::vector<std::string>{"ui/ok.plist"});
    EXPECT_TRUE(cap.contains("sprite sheet ui/broken.plist of ui/l.ExportJson could not be loaded"));
    EXPECT_TRUE(cap.contains("sprite sheet ui/absent.plist"));
    EXPECT_TRUE(cap.contains("bad entry in \"textures\""));
}

// Two rules are at work: a value of the wrong type is treated as absent, while a number out of
// range is clamped. So x "12" gives 0 and visible "no" stays true, but tag 1e300 becomes
// 2147483647, the largest 32-bit int, opacity -40 becomes 0 and red 999 becomes 255.
TEST_F(StudioTest, KeysOfTheWrongTypeTakeTheirDefaults) {
    assets.write("l.ExportJson",
                 layout(R"({"classname":"Button","options":{"name":"b","x":"12","visible":"no",
        "tag":1e300,"normalData":"btn.png","ZOrder":null,"opacity":-40,"colorR":999,"fontSize":"big","text":7,
        "scaleX":1e60,"anchorPointX":[0]}})"));
    auto* b = dynamic_cast<Button*>(reader->widgetFromJsonFile("l.ExportJson"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getPositionX(), 0);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->getTag(), 2147483647);
    EXPECT_EQ(b->getLocalZOrder(), 0);
    EXPECT_EQ(b->getOpacity(), 0);
    EXPECT_EQ(b->getColor().r, 255);
    EXPECT_EQ(b->getTitleText(), "");
    EXPECT_EQ(b->getNormalFile(), "");
    EXPECT_EQ(b->getAnchorPoint().x, 0.5f);
}

TEST_F(StudioTest, OptionsReadTheSameWhateverTheirNumber) {
    // Many options (an editor record) and few read alike; a key written twice reads as its first.
    std::string many = R"("name":"b","x":12,"y":3,"x":99,"text":"first","text":"second")";
    // Brings the record to 66 members against 5 in the short one, so the result must not depend on
    // how a lookup copes with size.
    for (int i = 0; i < 60; ++i) many += ",\"unused" + std::to_string(i) + "\":" + std::to_string(i);
    for (const std::string& opts : {many, std::string(R"("name":"b","x":12,"y":3,"x":99,"text":"first")")}) {
        assets.write("l.ExportJson", layout(R"({"classname":"Button","options":{)" + opts + "}}"));
        auto* b = dynamic_cast<Button*>(reader->widgetFromJsonFile("l.ExportJson"));
        ASSERT_NE(b, nullptr);
        // rapidjson keeps both members of a repeated key, so the reader decides which one counts:
        // x is 12, not 99, and the text is first, not second.
        EXPECT_EQ(b->getPosition(), Vec2(12, 3));
        EXPECT_EQ(b->getTitleText(), "first");
        EXPECT_EQ(b->getName(), "b");
    }
}

TEST_F(StudioTest, HostileNestingIsRefused) {
    std::string tree = R"({"classname":"Panel","options":{"name":"leaf"}})";
    // Wraps from the inside out: after 150 rounds the leaf lies below 150 panels.
    for (int i = 0; i < 150; ++i) tree = R"({"classname":"Panel","children":[)" + tree + "]}";
    assets.write("deep.ExportJson", layout(tree));
    LogCapture cap;
    Widget* root = reader->widgetFromJsonFile("deep.ExportJson");
    // Nesting too deep costs the deep part and not the layout: the root still loads, the leaf is
    // absent and the log says why.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Helper::seekWidgetByName(root, "leaf"), nullptr);
    EXPECT_TRUE(cap.contains("too deeply"));
}

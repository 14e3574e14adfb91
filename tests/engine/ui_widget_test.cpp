/*
 * Tests the base widget's touch handling, search, cloning and notifications, then the layout,
 * button, text, loading bar, rich text and scroll view classes. The touch tests work by recording:
 * box makes widgets whose listeners append name and phase to heard, InterceptingLayout appends
 * what its children pass up to the same list, and the whole list is compared, so order and absent
 * entries count too. Phases are written as numbers: 0 began, 1 moved, 2 ended, 3 cancelled. Timed
 * scrolling and delayed layout are stepped with frame, on widgets that sit on the running scene.
 */
#include <gtest/gtest.h>

#include "../support/UiTest.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/RichText.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIHelper.h"

using namespace engine;
using testsupport::UiTest;
using Code = EventTouch::EventCode;
using Phase = Widget::TouchEventType;
using Names = std::vector<std::string>;

namespace {

// A panel that records what its children pass up.
class InterceptingLayout : public Layout {
public:
    // The list has to be in place before the first touch, since interceptTouchEvent writes to it
    // without a check.
    static InterceptingLayout* create(Names* heard) {
        auto* l = new InterceptingLayout;
        l->init();
        l->_heard = heard;
        return autoreleased(l);
    }
    // Records the sender's name, not the panel's own, so two nested panels leave two equal entries
    // for one touch. The base call keeps the normal handling of a layout.
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch, Event* event) override {
        _heard->push_back("intercept:" + sender->getName() + ":" + std::to_string(int(type)));
        Layout::interceptTouchEvent(type, sender, touch, event);
    }

protected:
    // clone gets its new object from here. Without the override the copy would not be of this
    // class, and passing the pointer on lets the copy write to the same list.
    Widget* createCloneInstance() override { return create(_heard); }
    // Not owned: the list belongs to the fixture and has to outlive the panel.
    Names* _heard = nullptr;
};

class WidgetTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        scene = Scene::create();
        // Once the frame has run the scene is running, so a child added to it enters at once,
        // which EnterAndExitReachTheListener relies on.
        Director::getInstance()->runWithScene(scene);
        frame();
    }
    // A touch-enabled widget of 100 x 100 at (x, y) with its lower-left corner there.
    Widget* box(Node* parent, const std::string& name, float x, float y, int z = 0) {
        Widget* w = Widget::create();
        w->setName(name);
        w->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        w->setContentSize(Size(100, 100));
        w->setPosition(x, y);
        w->setTouchEnabled(true);
        // name is captured by value because the reference may point to a temporary string made
        // from a literal, which is gone by the time a touch arrives.
        w->addTouchEventListener(
            [this, name](Ref*, Phase p) { heard.push_back(name + ":" + std::to_string(int(p))); });
        // The call goes through Node, yet a scroll view must still put the box into its inner
        // container, so this relies on addChild being virtual.
        parent->addChild(w, z);
        return w;
    }
    Scene* scene = nullptr;
    Names heard;
};

}  // namespace

TEST_F(WidgetTest, HitTestIsInWorldSpace) {
    Node* holder = Node::create();
    holder->setPosition(200, 100);
    holder->setScale(2);
    scene->addChild(holder);
    Widget* w = box(holder, "w", 10, 10);
    // The holder shifts and doubles: the box's corner lands at 200 + 2 * 10 = 220 and 100 + 2 * 10
    // = 120, and its 100 units become 200, so it ends at (420, 320). Both corners count as hits.
    // (30, 30) would hit if the parent's transform were left out.
    struct Case {
        Vec2 p;
        bool hit;
    } cases[] = {
        {{220, 120}, true}, {{420, 320}, true}, {{421, 200}, false}, {{219, 200}, false}, {{30, 30}, false}};
    for (const auto& c : cases) EXPECT_EQ(w->hitTest(c.p), c.hit) << c.p.x << "," << c.p.y;
}

TEST_F(WidgetTest, TouchPhasesReachTheListener) {
    box(scene, "w", 0, 0);
    // How a touch ends depends on where it is let go: inside gives 2, outside 3, and a cancel
    // gives 3 even inside. A touch that did not begin on the widget is not its own, so later
    // phases over it are not reported.
    struct Case {
        const char* name;
        std::vector<std::pair<Code, Vec2>> touches;
        Names expected;
    } cases[] = {
        {"tap", {{Code::BEGAN, {50, 50}}, {Code::ENDED, {50, 50}}}, {"w:0", "w:2"}},
        {"drag inside",
         {{Code::BEGAN, {50, 50}}, {Code::MOVED, {60, 60}}, {Code::ENDED, {60, 60}}},
         {"w:0", "w:1", "w:2"}},
        {"released outside",
         {{Code::BEGAN, {50, 50}}, {Code::MOVED, {300, 300}}, {Code::ENDED, {300, 300}}},
         {"w:0", "w:1", "w:3"}},
        {"cancelled", {{Code::BEGAN, {50, 50}}, {Code::CANCELLED, {50, 50}}}, {"w:0", "w:3"}},
        {"missed", {{Code::BEGAN, {150, 50}}, {Code::ENDED, {50, 50}}}, {}},
        {"never began", {{Code::MOVED, {50, 50}}, {Code::ENDED, {50, 50}}}, {}},
    };
    for (const auto& c : cases) {
        heard.clear();
        for (const auto& [phase, p] : c.touches) touch(phase, p.x, p.y);
        EXPECT_EQ(heard, c.expected) << c.name;
    }
}

TEST_F(WidgetTest, HighlightFollowsTheFinger) {
    Widget* w = box(scene, "w", 0, 0);
    touch(Code::BEGAN, 50, 50);
    EXPECT_TRUE(w->isHighlighted());
    touch(Code::MOVED, 300, 50);
    EXPECT_FALSE(w->isHighlighted());
    // Leaving the box drops the highlight but not the touch, so coming back lights it again
    // without a new BEGAN.
    touch(Code::MOVED, 40, 50);
    EXPECT_TRUE(w->isHighlighted());
    touch(Code::ENDED, 40, 50);
    EXPECT_FALSE(w->isHighlighted());
}

TEST_F(WidgetTest, FrontMostWidgetOwnsTheTouchUntilItEnds) {
    // The boxes are added as back, front, under but have z 1, 2 and 0, so the z order decides and
    // not the order of adding. back and under cover 0 to 100, front covers 50 to 150.
    box(scene, "back", 0, 0, 1);
    box(scene, "front", 50, 50, 2);
    box(scene, "under", 0, 0, 0);
    touch(Code::BEGAN, 75, 75);     // where all three overlap
    touch(Code::MOVED, 10, 10, 1);  // over "back" only
    touch(Code::ENDED, 10, 10, 1);
    // The touch stays with front although the finger has moved over back. The release at (10, 10)
    // is outside front, so it ends with 3.
    EXPECT_EQ(heard, (Names{"front:0", "front:1", "front:3"}));

    heard.clear();
    touch(Code::BEGAN, 10, 10);
    touch(Code::ENDED, 10, 10);
    EXPECT_EQ(heard, (Names{"back:0", "back:2"}));

    // Two fingers, two owners.
    heard.clear();
    touch(Code::BEGAN, 10, 10, 1);
    // Of the three boxes only front covers (140, 140). Each id keeps its own owner, so ending
    // finger 2 first must leave finger 1's touch on back open.
    touch(Code::BEGAN, 140, 140, 2);
    touch(Code::ENDED, 140, 140, 2);
    touch(Code::ENDED, 10, 10, 1);
    EXPECT_EQ(heard, (Names{"back:0", "front:0", "front:2", "back:2"}));
}

TEST_F(WidgetTest, DisabledHiddenAndNotSwallowing) {
    Widget* back = box(scene, "back", 0, 0, 1);
    Widget* front = box(scene, "front", 0, 0, 2);
    // A front widget that is disabled, or hidden as in the next step, must not block the one
    // behind it, so back hears both taps in full.
    front->setEnabled(false);
    touch(Code::BEGAN, 10, 10);
    touch(Code::ENDED, 10, 10);
    front->setEnabled(true);
    front->setVisible(false);
    touch(Code::BEGAN, 10, 10);
    touch(Code::ENDED, 10, 10);
    EXPECT_EQ(heard, (Names{"back:0", "back:2", "back:0", "back:2"}));

    heard.clear();
    front->setVisible(true);
    // Without swallowing, the same touch goes on to the next widget behind, after front has had
    // it.
    front->setSwallowTouches(false);
    touch(Code::BEGAN, 10, 10);
    EXPECT_EQ(heard, (Names{"front:0", "back:0"}));
    // Ends the open touch before back is changed, so that the next BEGAN starts afresh.
    touch(Code::ENDED, 10, 10);
    back->setTouchEnabled(false);
    heard.clear();
    touch(Code::BEGAN, 10, 10);
    EXPECT_EQ(heard, (Names{"front:0"}));
}

TEST_F(WidgetTest, ChildTouchesPassUpToParents) {
    InterceptingLayout* outer = InterceptingLayout::create(&heard);
    outer->setName("outer");
    outer->setContentSize(Size(400, 400));
    scene->addChild(outer);
    InterceptingLayout* inner = InterceptingLayout::create(&heard);
    inner->setName("inner");
    inner->setContentSize(Size(400, 400));
    outer->addChild(inner);
    box(inner, "button", 0, 0);

    touch(Code::BEGAN, 10, 10);
    touch(Code::MOVED, 12, 12);
    touch(Code::ENDED, 12, 12);
    // Each phase is recorded by both panels, which gives two equal entries, and only then by the
    // button's own listener: parents learn of a touch before the listener acts on it.
    EXPECT_EQ(heard, (Names{"intercept:button:0", "intercept:button:0", "button:0", "intercept:button:1",
                            "intercept:button:1", "button:1", "intercept:button:2", "intercept:button:2",
                            "button:2"}));

    heard.clear();
    // With passing up switched off neither panel is told, while the button's own listener works as
    // before.
    static_cast<Widget*>(Helper::seekWidgetByName(outer, "button"))->setPropagateTouchEvents(false);
    touch(Code::BEGAN, 10, 10);
    touch(Code::ENDED, 10, 10);
    EXPECT_EQ(heard, (Names{"button:0", "button:2"}));
}

TEST_F(WidgetTest, ClippingParentHidesTouchesOutsideIt) {
    Layout* clip = Layout::create();
    clip->setContentSize(Size(50, 50));
    clip->setClippingEnabled(true);
    scene->addChild(clip);
    // The box is 100 x 100, but only its 50 x 50 corner shows. (75, 75) is inside the box and
    // outside the clip, so just the second tap counts.
    box(clip, "w", 0, 0);
    touch(Code::BEGAN, 75, 75);
    touch(Code::ENDED, 75, 75);
    touch(Code::BEGAN, 25, 25);
    touch(Code::ENDED, 25, 25);
    EXPECT_EQ(heard, (Names{"w:0", "w:2"}));
}

TEST_F(WidgetTest, ListenerComesBackAfterCleanupAndListenerMayRemoveItsWidget) {
    Widget* w = box(scene, "w", 0, 0);
    // Keeps the widget alive while it has no parent.
    RefPtr<Widget> keep(w);
    w->removeFromParent();  // with clean-up: its listener is dropped
    // Going back on the scene has to make the widget touchable again. The function set in box must
    // have survived, as nothing sets it a second time before the check.
    scene->addChild(w);
    touch(Code::BEGAN, 10, 10);
    touch(Code::ENDED, 10, 10);
    EXPECT_EQ(heard, (Names{"w:0", "w:2"}));

    // With the test's own reference given up, the widget takes itself off the scene in the middle
    // of its own touch. The engine has to keep it valid until the call returns, and the ENDED that
    // follows must find no widget.
    keep.reset();
    w->addTouchEventListener([](Ref* sender, Phase p) {
        if (p == Phase::BEGAN) static_cast<Widget*>(sender)->removeFromParent();
    });
    touch(Code::BEGAN, 10, 10);
    touch(Code::ENDED, 10, 10);
    frame();
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(WidgetTest, EnterAndExitReachTheListener) {
    Layout* root = Layout::create();
    root->setNodeEventListener([this](Widget* w, Widget::NodeEvent e) {
        // The running state is recorded with the event to pin the order: the widget is already
        // running when it hears ENTER and already stopped when it hears EXIT.
        heard.push_back(std::string(e == Widget::NodeEvent::ENTER ? "enter:" : "exit:") +
                        (w->isRunning() ? "running" : "stopped"));
    });
    RefPtr<Layout> keep(root);
    scene->addChild(root);
    root->removeFromParentAndCleanup(false);
    Layout* host = Layout::create();
    host->addChild(root);  // not on the running scene: no notification
    scene->addChild(host);
    Director::getInstance()->replaceScene(Scene::create());
    frame();
    // The four entries come from adding root to the scene, removing it, adding host with root
    // inside, and replacing the scene. Adding root to host while host was off the scene left none.
    EXPECT_EQ(heard, (Names{"enter:running", "exit:stopped", "enter:running", "exit:stopped"}));
}

TEST_F(WidgetTest, SearchByNameIsDepthFirst) {
    Layout* root = Layout::create();
    root->setName("root");
    Layout* a = Layout::create();
    a->setName("a");
    root->addChild(a, 0);
    Layout* b = Layout::create();
    b->setName("target");
    b->setTag(1);
    root->addChild(b, 1);
    Layout* deep = Layout::create();
    deep->setName("target");
    deep->setTag(2);
    a->addChild(deep);
    Node* plain = Node::create();  // widgets below plain nodes are found too
    b->addChild(plain);
    Widget* hidden = Widget::create();
    hidden->setName("below-node");
    plain->addChild(hidden);

    EXPECT_EQ(Helper::seekWidgetByName(root, "root"), root);
    // Two widgets are called target. deep is a level further down, but a comes before b and its
    // whole subtree is searched first, so deep wins over b.
    EXPECT_EQ(Helper::seekWidgetByName(root, "target"), deep);
    EXPECT_EQ(Helper::seekWidgetByName(root, "below-node"), hidden);
    EXPECT_EQ(Helper::seekWidgetByName(root, "none"), nullptr);
    EXPECT_EQ(Helper::seekWidgetByName(nullptr, "x"), nullptr);
    // Tags tell the two targets apart: b has tag 1, so the search has to go on past deep.
    EXPECT_EQ(Helper::seekWidgetByTag(root, 1), b);
}

TEST_F(WidgetTest, CloneCopiesPropertiesAndChildWidgets) {
    png("n.png", 40, 20);
    png("p.png", 40, 20);
    InterceptingLayout* panel = InterceptingLayout::create(&heard);
    panel->setName("panel");
    panel->setContentSize(Size(300, 200));
    panel->setBackGroundImage("n.png");
    panel->setClippingEnabled(true);
    Button* button = Button::create("n.png", "p.png");
    ASSERT_NE(button, nullptr);
    button->setName("button");
    button->setTitleText("OK");
    button->setPosition(30, 40);
    button->setActionTag(77);
    button->addTouchEventListener(
        [this](Ref*, Phase p) { heard.push_back("clicked:" + std::to_string(int(p))); });
    panel->addChild(button, 3);
    Text* text = Text::create("hello", "", 18);
    text->setName("text");
    panel->addChild(text);
    panel->addChild(Sprite::create("n.png"));  // not a widget: not cloned

    // The original panel stays off the scene, so the touches at the end can only reach the copy.
    Widget* copy = panel->clone();
    ASSERT_NE(dynamic_cast<InterceptingLayout*>(copy), nullptr) << "made by createCloneInstance";
    auto* copyPanel = static_cast<Layout*>(copy);
    EXPECT_EQ(copyPanel->getName(), "panel");
    EXPECT_EQ(copyPanel->getContentSize(), Size(300, 200));
    EXPECT_EQ(copyPanel->getBackGroundImageFile(), "n.png");
    EXPECT_TRUE(copyPanel->isClippingEnabled());
    // These are the button and the text. The plain sprite is left out, and the background image is
    // not counted as a child.
    EXPECT_EQ(copyPanel->getChildrenCount(), 2u);
    auto* b2 = dynamic_cast<Button*>(Helper::seekWidgetByName(copy, "button"));
    ASSERT_NE(b2, nullptr);
    EXPECT_NE(b2, button);
    EXPECT_EQ(b2->getTitleText(), "OK");
    EXPECT_EQ(b2->getPressedFile(), "p.png");
    EXPECT_EQ(b2->getPosition(), Vec2(30, 40));
    EXPECT_EQ(b2->getLocalZOrder(), 3);
    EXPECT_EQ(b2->getActionTag(), 77);
    EXPECT_EQ(b2->getContentSize(), Size(40, 20));
    auto* t2 = dynamic_cast<Text*>(Helper::seekWidgetByName(copy, "text"));
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t2->getString(), "hello");
    EXPECT_EQ(t2->getContentSize(), text->getContentSize());

    // The clone is independent, and touchable with the same listener.
    text->setString("changed");
    EXPECT_EQ(t2->getString(), "hello");
    scene->addChild(copy);
    touch(Code::BEGAN, 40, 45);
    touch(Code::ENDED, 40, 45);
    // The copied panel writes to the same list because createCloneInstance passes the pointer on,
    // and the copied button calls the listener given to the original.
    EXPECT_EQ(heard, (Names{"intercept:button:0", "clicked:0", "intercept:button:2", "clicked:2"}));
}

TEST_F(WidgetTest, RenderersAreProtectedChildren) {
    png("bg.png", 64, 32);
    atlas("ui.plist", "bg.png", {{"frame.png", 0, 0, 16, 8, false}});
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("ui.plist"));
    Layout* panel = Layout::create();
    panel->setContentSize(Size(200, 100));
    panel->setBackGroundImage("bg.png");
    // The image is drawn by a sprite that belongs to the panel itself. Kept out of the child list,
    // it is not met by code that counts or walks the children.
    EXPECT_EQ(panel->getChildrenCount(), 0u);
    ASSERT_EQ(panel->getProtectedChildren().size(), 1u);
    EXPECT_EQ(panel->getBackGroundImageTextureSize(), Size(64, 32));
    // The image is centred: half of 200 x 100.
    EXPECT_EQ(panel->getBackGroundImageRenderer()->getPosition(), Vec2(100, 50));
    // The new image replaces the old one, so there is still one protected child. With PLIST the
    // name is a sprite frame from ui.plist, and its 16 x 8 is the size reported, not the 64 x 32
    // of the whole sheet.
    panel->setBackGroundImage("frame.png", Widget::TextureResType::PLIST);
    EXPECT_EQ(panel->getBackGroundImageTextureType(), Widget::TextureResType::PLIST);
    EXPECT_EQ(panel->getBackGroundImageTextureSize(), Size(16, 8));
    EXPECT_EQ(panel->getProtectedChildren().size(), 1u);
    LogCapture cap;
    panel->setBackGroundImage("missing.png", Widget::TextureResType::PLIST);
    // A frame that cannot be found clears the old image instead of leaving it up, so the renderer
    // can be null after a failed set.
    EXPECT_EQ(panel->getBackGroundImageRenderer(), nullptr);
    EXPECT_TRUE(cap.contains("missing.png"));

    scene->addChild(panel);
    panel->setBackGroundImage("bg.png");
    // A renderer made while the panel is already on the running scene has to be started at once,
    // as no further enter will come to do it.
    EXPECT_TRUE(panel->getBackGroundImageRenderer()->isRunning());
}

TEST_F(WidgetTest, ButtonStatesAndText) {
    png("n.png", 40, 20);
    png("p.png", 40, 20);
    // A button whose normal image is missing is not created at all, so callers have to test the
    // result for null.
    EXPECT_EQ(Button::create("absent.png"), nullptr);
    Button* b = Button::create("n.png", "p.png");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isTouchEnabled());
    EXPECT_TRUE(b->getNormalRenderer()->isVisible());
    b->setHighlighted(true);
    EXPECT_TRUE(b->getPressedRenderer()->isVisible());
    EXPECT_FALSE(b->getNormalRenderer()->isVisible());
    b->setHighlighted(false);
    b->setEnabled(false);
    EXPECT_TRUE(b->getNormalRenderer()->isVisible()) << "no disabled image: the normal one shows";
    b->setTitleFontSize(30);
    b->setTitleText("Go");
    EXPECT_EQ(b->getTitleText(), "Go");
    EXPECT_EQ(b->getTitleFontSize(), 30.f);

    Text* t = Text::create("Hello world", "", 20);
    EXPECT_EQ(t->getContentSize(), TextMetrics::measure("Hello world", "", 20));
    EXPECT_EQ(t->getStringLength(), 11u);
    // A width of 60 wraps the text, and a height of 0 lets the height follow the lines. More than
    // one and a half line heights means at least two lines.
    t->setTextAreaSize(Size(60, 0));
    EXPECT_FLOAT_EQ(t->getContentSize().width, 60);
    EXPECT_GT(t->getContentSize().height, TextMetrics::lineHeight("", 20) * 1.5f);
    // Once the size no longer adapts to the text, a size set by hand holds, even one too small for
    // the words.
    t->ignoreContentAdaptWithSize(false);
    t->setContentSize(Size(10, 10));
    EXPECT_EQ(t->getContentSize(), Size(10, 10));
}

TEST_F(WidgetTest, LoadingBarShowsItsPercent) {
    png("bar.png", 200, 10);
    LoadingBar* bar = LoadingBar::create("bar.png", 25);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getContentSize(), Size(200, 10));
    // 25 percent of 200 is 50. The first 50 units of the image are shown from the left; with RIGHT
    // it is the last 50, starting at 150, and the sprite moves to x 150 so that they stay at the
    // right edge.
    EXPECT_EQ(bar->getBarRenderer()->getTextureRect(), Rect(0, 0, 50, 10));
    bar->setDirection(LoadingBar::Direction::RIGHT);
    EXPECT_EQ(bar->getBarRenderer()->getTextureRect(), Rect(150, 0, 50, 10));
    EXPECT_EQ(bar->getBarRenderer()->getPosition(), Vec2(150, 0));
    // Values outside 0 to 100 are held to the nearer end, and fractions are kept.
    for (auto [in, out] : {std::pair{-5.f, 0.f}, {150.f, 100.f}, {33.5f, 33.5f}}) {
        bar->setPercent(in);
        EXPECT_FLOAT_EQ(bar->getPercent(), out);
    }
}

TEST_F(WidgetTest, RichTextLinesAndWrapping) {
    png("icon.png", 30, 40);
    RichText* rich = RichText::create();
    scene->addChild(rich);
    const float word = TextMetrics::lineWidth("word ", "", 20);
    rich->pushBackElement(RichElementText::create(1, Color3B{255, 0, 0}, 255, "word word word", "", 20));
    rich->pushBackElement(RichElementNewLine::create(2, Color3B::WHITE, 255));
    rich->pushBackElement(RichElementImage::create(3, Color3B::WHITE, 255, "icon.png"));
    rich->pushBackElement(RichElementText::create(4, Color3B::WHITE, 255, "x", "", 20));
    EXPECT_EQ(rich->getLineCount(), 2) << "unwrapped: the break makes the second line";
    const float lh = TextMetrics::lineHeight("", 20);
    // The second line is as high as its tallest piece, the 40-high image, and not as the text
    // beside it.
    EXPECT_FLOAT_EQ(rich->getContentSize().height, lh + 40);

    rich->ignoreContentAdaptWithSize(false);
    // There is room for two words and a bit, so the third word wraps, and the forced break makes a
    // third line. The pieces are then "word word " with its last space kept, "word", the image and
    // "x".
    rich->setContentSize(Size(word * 2.2f, 0));
    EXPECT_TRUE(rich->isFormatDirty());
    frame();  // laid out before the frame is drawn
    EXPECT_FALSE(rich->isFormatDirty());
    ASSERT_EQ(rich->getLineCount(), 3);
    const auto& pieces = rich->getPieces();
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].text, "word word ");
    EXPECT_EQ(pieces[1].text, "word");
    EXPECT_EQ(pieces[1].line, 1);
    EXPECT_EQ(pieces[2].type, RichElement::Type::IMAGE);
    EXPECT_EQ(pieces[2].line, 2);
    EXPECT_EQ(pieces[3].rect.origin, Vec2(30, 0)) << "after the image, on the bottom line";
    // y runs upward: the first line touches the top of the content, while the last one sits at 0.
    EXPECT_FLOAT_EQ(pieces[0].rect.getMaxY(), rich->getContentSize().height);
    EXPECT_EQ(rich->getChildrenCount(), 0u) << "renderers are the widget's own";

    LogCapture cap;
    rich->pushBackElement(RichElementImage::create(5, Color3B::WHITE, 255, "gone.png"));
    rich->formatText();
    EXPECT_TRUE(cap.contains("gone.png"));
    // An image that cannot be loaded is logged and gives no piece, so the count stays at four.
    EXPECT_EQ(rich->getPieces().size(), 4u);

    RichText* copy = static_cast<RichText*>(rich->clone());
    EXPECT_EQ(copy->getElements(), rich->getElements());
}

TEST_F(WidgetTest, ScrollViewMovesItsInnerContainer) {
    ScrollView* view = ScrollView::create();
    view->setContentSize(Size(100, 100));
    view->setInnerContainerSize(Size(100, 300));
    scene->addChild(view);
    Widget* item = box(view, "item", 0, 250);
    // The item now covers y 250 to 300 in the container. Shifted by -200 it shows at 50 to 100, so
    // a touch at y 75 is on it.
    item->setContentSize(Size(100, 50));
    EXPECT_EQ(view->getChildrenCount(), 1u);
    EXPECT_EQ(item->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -200)) << "starts at the top";

    // A drag that starts on the item scrolls the view once it moves far enough.
    touch(Code::BEGAN, 50, 75);
    touch(Code::MOVED, 50, 78);
    // Three units are below the distance that makes a drag, so the view stays where it is.
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -200));
    touch(Code::MOVED, 50, 120);
    // The finger is 45 above its start, but the view moves by 120 - 78 = 42: the first three units
    // are not made up for.
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, -158));
    EXPECT_FALSE(item->isHighlighted());
    touch(Code::MOVED, 50, 1000);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0)) << "clamped";
    touch(Code::MOVED, 50, 75);  // back over the item: the view scrolled back, the item is under the finger
    // Once the drag belongs to the view, coming back over the item does not light it again.
    EXPECT_FALSE(item->isHighlighted());
    touch(Code::ENDED, 50, 75);
    EXPECT_EQ(heard.back(), "item:3") << "a drag is no tap";

    Widget* copy = view->clone();
    auto* copyView = static_cast<ScrollView*>(copy);
    EXPECT_EQ(copyView->getInnerContainerSize(), Size(100, 300));
    EXPECT_EQ(copyView->getInnerChildren().size(), 1u);
    EXPECT_NE(Helper::seekWidgetByName(copy, "item"), nullptr);
}

// A scroll spread over frames: linear or slowing toward the end, at once for no time, and stopped by a
// touch or a jump.
TEST_F(WidgetTest, ScrollViewScrollsOverTimeToEndsAndPercents) {
    ScrollView* view = ScrollView::create();
    view->setContentSize(Size(100, 100));
    view->setInnerContainerSize(Size(300, 300));
    // The container is 200 larger than the view both ways, so x and y run between -200 and 0. For
    // y, -200 is the top and 0 the bottom; for x, 0 is the left end and -200 the right.
    view->setDirection(ScrollView::Direction::BOTH);
    scene->addChild(view);
    auto y = [&] { return view->getInnerContainerPosition().y; };
    ASSERT_EQ(y(), -200) << "starts at the top";

    view->scrollToBottom(1.f, false);
    EXPECT_EQ(y(), -200) << "nothing moves before a frame";
    frame(0.5f);
    // At even speed half of the second covers half of the 200 units.
    EXPECT_FLOAT_EQ(y(), -100);
    EXPECT_TRUE(view->isAutoScrolling());
    frame(0.5f);
    EXPECT_FLOAT_EQ(y(), 0);
    EXPECT_FALSE(view->isAutoScrolling());
    frame(0.5f);
    EXPECT_FLOAT_EQ(y(), 0) << "ended";

    view->scrollToTop(1.f, true);
    frame(0.5f);
    // At half time an eighth of the way, 0.5 * 0.5 * 0.5, is still to go, so 0.875 of the 200
    // units are done and y is -175; the even scroll above was only at -100 by then.
    EXPECT_FLOAT_EQ(y(), -200 * (1 - 0.125f)) << "attenuated: most of the way in the first half";
    frame(0.5f);
    EXPECT_FLOAT_EQ(y(), -200);

    // y is -200 plus two units for each percent, with the percent held between 0 and 100. The last
    // row leaves the view at the top, which is where the timed scroll to 50 percent further down
    // starts.
    const struct { float percent, y; } percents[] = {{50, -100}, {0, -200}, {100, 0}, {150, 0}, {-10, -200}};
    for (const auto& c : percents) {
        view->scrollToPercentVertical(c.percent, 0.f, false);
        EXPECT_FLOAT_EQ(y(), c.y) << c.percent << "%: no time moves at once";
    }
    // x runs the other way, minus two units for each percent, so 50 gives -100.
    view->scrollToPercentHorizontal(50, 0.f, true);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().x, -100);
    view->scrollToRight(0.f, false);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().x, -200);
    view->scrollToLeft(0.f, false);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().x, 0);

    view->scrollToPercentVertical(50, 1.f, false);
    frame(0.5f);
    // The way from -200 to the middle at -100 is half done. The jump that follows has to win over
    // the rest of the scroll, or the next frame would carry y to -100.
    EXPECT_FLOAT_EQ(y(), -150);
    view->jumpToTop();
    EXPECT_FALSE(view->isAutoScrolling());
    frame(0.5f);
    EXPECT_FLOAT_EQ(y(), -200) << "a jump stops the scroll";

    view->scrollToBottom(1.f, false);
    // The touch comes before any frame, so the view is still at -200. A plain press without
    // movement is enough to end the scroll.
    touch(Code::BEGAN, 50, 50);
    touch(Code::ENDED, 50, 50);
    frame(0.5f);
    EXPECT_FLOAT_EQ(y(), -200) << "a touch stops the scroll";
    EXPECT_FALSE(view->isAutoScrolling());

    // A view that goes away while scrolling takes its timer with it.
    view->scrollToBottom(1.f, false);
    view->removeFromParent();
    // There is no check after this frame; the test passes if it runs through.
    frame(0.5f);
}

// The editor's list, page, check box, slider, text field and bitmap-text classes, loaded from a layout
// shaped as the editor writes it, and how each behaves once loaded.
#include <gtest/gtest.h>

#include "../support/UiTest.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/studio/GUIReader.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"
#include "engine/ui/UIHelper.h"

using namespace engine;
using testsupport::UiTest;

namespace {

// Loads a layout through the GUI reader and checks what each widget took from it, then drives the
// widgets with simulated touches, and builds lists, text fields and font texts by hand to check
// their limits. Two tests share the layout: loadEditorLayout puts it on a running scene, find
// fetches a widget by name and class, and world gives the point to touch. The other tests make
// their own widgets and leave the layout alone. A log capture has to be opened before the step
// whose messages it checks.
class EditorWidgetsTest : public UiTest {
protected:
    // The editor fixture, on the running scene.
    Widget* loadEditorLayout() {
        // The layout path and the image paths in the checks, such as
        // publish/ui_editor/image/box.png, are relative to this folder, so it has to be set before
        // the reader runs.
        FileUtils::getInstance()->setDefaultResourceRootPath(std::string(CITADEL_FIXTURES) + "/engine/");
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        frame();
        Widget* root = GUIReader::getInstance()->widgetFromJsonFile("publish/ui_editor/ui_editor.ExportJson");
        // A failed load is returned as null and not added; each caller asserts on it before
        // looking anything up.
        if (root) scene->addChild(root);
        return root;
    }
    template <typename T>
    T* find(Widget* root, const std::string& name) {
        // The cast gives null both when no widget has the name and when it has another class, so a
        // non-null result proves the class as well. Passing a subtree as root proves that a widget
        // sits below it, as with lbl_sound under chk_sound.
        return dynamic_cast<T*>(Helper::seekWidgetByName(root, name));
    }
    Vec2 world(Widget* w) {
        // The centre is taken in the widget's own space and then converted, so it stays right
        // wherever the parents have moved or scrolled.
        return w->convertToWorldSpace(Vec2(w->getContentSize().width / 2, w->getContentSize().height / 2));
    }
    Scene* scene = nullptr;
};

}  // namespace

TEST_F(EditorWidgetsTest, EditorLayoutKeepsEveryClassAndItsSubtree) {
    LogCapture cap;
    Widget* root = loadEditorLayout();
    ASSERT_NE(root, nullptr);

    auto* box = find<CheckBox>(root, "chk_sound");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(box->getContentSize(), Size(24, 24)) << "the box image gives the size";
    EXPECT_EQ(box->getBackGroundFile(), "publish/ui_editor/image/box.png");
    EXPECT_TRUE(box->getFrontCrossRenderer()->isVisible());
    EXPECT_NE(find<Text>(box, "lbl_sound"), nullptr) << "children of a check box stay";

    auto* list = find<ListView>(root, "list_items");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getItems().size(), 3u);
    EXPECT_EQ(list->getGravity(), ListView::Gravity::CENTER_HORIZONTAL);
    EXPECT_EQ(list->getItemsMargin(), 5.f);
    EXPECT_TRUE(list->isBounceEnabled());
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 130)) << "three items of 40 and two margins";
    for (int i = 0; i < 3; ++i) {
        Widget* item = list->getItem(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getName(), "item_" + std::to_string(i));
        // Items are placed from the top of the 130-high inner container. Each step down is an item
        // of 40 plus the margin of 5, so the y values are 90, 45 and 0.
        EXPECT_EQ(item->getPosition(), Vec2(50, 130 - 40 - 45.f * float(i))) << "centred, from the top";
        EXPECT_NE(find<Button>(item, "btn_item_" + std::to_string(i)), nullptr);
    }

    auto* pages = find<PageView>(root, "page_view");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->getPages().size(), 2u);
    EXPECT_EQ(pages->getCurPageIndex(), 0);
    EXPECT_EQ(pages->getPage(1)->getPositionX(), 300) << "pages side by side";
    EXPECT_EQ(pages->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
    EXPECT_NE(find<Text>(pages, "lbl_page_1"), nullptr);

    auto* name = find<TextField>(root, "txt_name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getString(), "Barth") << "cut at the maximum length";
    EXPECT_EQ(name->getPlaceHolder(), "Your name");
    EXPECT_EQ(name->getFontSize(), 18.f);
    auto* pass = find<TextField>(root, "txt_pass");
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->getString(), "abc");
    // getString keeps the real text, while the shown text has one mark for each character.
    EXPECT_EQ(pass->getDisplayedText(), "###");

    auto* slider = find<Slider>(root, "sld_volume");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getPercent(), 40);
    EXPECT_EQ(slider->getContentSize(), Size(200, 10));
    // 40 percent of the 200-wide slider is 80, which sets both the ball's x and the shown width of
    // the progress image; 5 is half the height.
    EXPECT_EQ(slider->getBallRenderer()->getPosition(), Vec2(80, 5));
    EXPECT_EQ(slider->getProgressBarRenderer()->getTextureRect().size.width, 80);

    auto* score = find<TextBMFont>(root, "bmf_score");
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->getString(), "12 1");
    EXPECT_EQ(score->getContentSize(), Size(10 + 11 + 5 + 10, 20)) << "advances by the line height";
    // The space in "12 1" takes 5 units of width but gets no sprite, so four characters make three
    // children.
    EXPECT_EQ(score->getLabelRenderer()->getChildrenCount(), 3u) << "one sprite per visible character";

    auto* gold = find<TextAtlas>(root, "atl_gold");
    ASSERT_NE(gold, nullptr);
    // Three characters of 12 make 36. The child at index 1 is the second character, and its
    // rectangle tells which cell of the map was picked.
    EXPECT_EQ(gold->getContentSize(), Size(36, 16));
    auto* zero = dynamic_cast<Sprite*>(gold->getLabelRenderer()->getChildren().at(1));
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->getTextureRect(), Rect(0, 0, 12, 16)) << "'0' is the map's first cell";

    auto* unknown = find<Layout>(root, "spine_hero");
    ASSERT_NE(unknown, nullptr) << "an unknown class loads as a panel";
    // The panel keeps the common properties of the unknown widget and its children, so the button
    // below it can still be found.
    EXPECT_EQ(unknown->getContentSize(), Size(50, 60));
    EXPECT_EQ(unknown->getPosition(), Vec2(600, 300));
    EXPECT_EQ(unknown->getColor().r, 200);
    EXPECT_EQ(unknown->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_NE(find<Button>(unknown, "btn_under_unknown"), nullptr);
    EXPECT_TRUE(cap.contains("unknown widget class SpineArmature, loaded as a panel"));

    // Once per class name a run, however often it is loaded.
    LogCapture again;
    // No scene holds the second tree, so the RefPtr keeps it alive. The capture above was opened
    // after the first load and can only hold what this one logs.
    RefPtr<Widget> second(
        GUIReader::getInstance()->widgetFromJsonFile("publish/ui_editor/ui_editor.ExportJson"));
    ASSERT_NE(second.get(), nullptr);
    EXPECT_FALSE(again.contains("SpineArmature"));
}

TEST_F(EditorWidgetsTest, TouchesDriveTheLoadedWidgets) {
    Widget* root = loadEditorLayout();
    ASSERT_NE(root, nullptr);

    auto* box = find<CheckBox>(root, "chk_sound");
    std::vector<CheckBox::EventType> boxEvents;
    box->addEventListener([&](Ref*, CheckBox::EventType e) { boxEvents.push_back(e); });
    // The box is loaded selected, so the first tap clears it and the second sets it again; that is
    // why UNSELECTED comes first.
    for (int i = 0; i < 2; ++i) {
        const Vec2 p = world(box);
        touch(EventTouch::EventCode::BEGAN, p.x, p.y);
        touch(EventTouch::EventCode::ENDED, p.x, p.y);
    }
    EXPECT_EQ(boxEvents, (std::vector{CheckBox::EventType::UNSELECTED, CheckBox::EventType::SELECTED}));
    EXPECT_TRUE(box->isSelected());

    auto* slider = find<Slider>(root, "sld_volume");
    int changes = 0;
    slider->addEventListener([&](Ref*, Slider::EventType) { ++changes; });
    // x 20 of a width of 200 is 10 percent: a press on the bar sets the value at once, without a
    // drag.
    const Vec2 left = slider->convertToWorldSpace(Vec2(20, 5));
    touch(EventTouch::EventCode::BEGAN, left.x, left.y);
    EXPECT_EQ(slider->getPercent(), 10);
    // The point lies 60 past the end and well above the 10-high bar. The slider still follows, as
    // it has owned the touch since BEGAN, and the 130 percent that would result is held to 100.
    const Vec2 past = slider->convertToWorldSpace(Vec2(260, 40));
    touch(EventTouch::EventCode::MOVED, past.x, past.y);
    EXPECT_EQ(slider->getPercent(), 100) << "a drag past the end holds at 100";
    touch(EventTouch::EventCode::ENDED, past.x, past.y);
    // One event for the press and one for the move; the release at the same point changes no value
    // and adds none.
    EXPECT_EQ(changes, 2);

    auto* pages = find<PageView>(root, "page_view");
    int turns = 0;
    pages->addEventListener([&](Ref*, PageView::EventType) { ++turns; });
    // Rows run in order, each from the page the last one left. -50 is too short to turn and falls
    // back, -120 turns to page 1, -200 has no further page to go to, and 260 turns back to page 0.
    // That makes two turns and two events.
    const struct {
        float dx;
        int page;
    } drags[] = {{-50, 0}, {-120, 1}, {-200, 1}, {260, 0}};
    for (const auto& d : drags) {
        const Vec2 start = pages->convertToWorldSpace(Vec2(150, 100));
        touch(EventTouch::EventCode::BEGAN, start.x, start.y);
        touch(EventTouch::EventCode::MOVED, start.x + d.dx / 2, start.y);
        touch(EventTouch::EventCode::MOVED, start.x + d.dx, start.y);
        touch(EventTouch::EventCode::ENDED, start.x + d.dx, start.y);
        EXPECT_EQ(pages->getCurPageIndex(), d.page) << d.dx;
        EXPECT_EQ(pages->getPage(d.page)->getPositionX(), 0) << "the current page fills the view";
    }
    EXPECT_EQ(turns, 2);

    // A press on a list item's button that turns into a drag scrolls the list; the button gets no tap.
    auto* list = find<ListView>(root, "list_items");
    auto* item = find<Button>(root, "btn_item_0");
    int taps = 0;
    item->addTouchEventListener(
        [&](Ref*, Widget::TouchEventType t) { taps += t == Widget::TouchEventType::ENDED; });
    const float before = list->getInnerContainerPosition().y;
    const Vec2 p = world(item);
    touch(EventTouch::EventCode::BEGAN, p.x, p.y);
    // A rise of 20 is enough to count as a drag, so the inner container moves up with the finger
    // and its y grows. Item 0 still ends up as the selected index, though its button hears no
    // ENDED.
    touch(EventTouch::EventCode::MOVED, p.x, p.y + 20);
    touch(EventTouch::EventCode::ENDED, p.x, p.y + 20);
    EXPECT_EQ(taps, 0);
    EXPECT_GT(list->getInnerContainerPosition().y, before);
    EXPECT_EQ(list->getCurSelectedIndex(), 0);
}

TEST_F(EditorWidgetsTest, ListItemsFollowChangesAndClones) {
    ListView* list = ListView::create();
    list->setContentSize(Size(100, 50));
    list->setDirection(ScrollView::Direction::HORIZONTAL);
    list->setGravity(ListView::Gravity::BOTTOM);
    list->setItemsMargin(10);
    for (int i = 0; i < 3; ++i) {
        Widget* item = Widget::create();
        item->setContentSize(Size(40, 20));
        item->setAnchorPoint(Vec2(0.5f, 0.5f));
        item->setName(std::string("w").append(std::to_string(i)));
        list->pushBackCustomItem(item);
    }
    list->refreshView();
    // Three widths of 40 and two margins of 10 give 140; the height is the view's own 50.
    EXPECT_EQ(list->getInnerContainerSize(), Size(140, 50));
    // The third item's left edge is at 2 * (40 + 10) = 100. Positions refer to the anchor, here
    // the middle of a 40 x 20 item, so 20 and 10 are added.
    EXPECT_EQ(list->getItem(2)->getPosition(), Vec2(120, 10));

    Widget* first = list->getItem(0);
    first->removeFromParent();  // not through the list
    // A child removed directly has to drop out of the list's own item array here. The others then
    // close up, and w1 takes index 0 and the first slot.
    list->refreshView();
    ASSERT_EQ(list->getItems().size(), 2u);
    EXPECT_EQ(list->getItem(0)->getName(), "w1");
    EXPECT_EQ(list->getItem(0)->getPosition(), Vec2(20, 10));
    EXPECT_EQ(list->getIndex(first), -1);
    // An index past the end gives null, just as a widget that is not in the list gives -1 above.
    EXPECT_EQ(list->getItem(5), nullptr);

    Widget* inserted = Widget::create();
    inserted->setContentSize(Size(40, 20));
    inserted->setName("front");
    list->insertCustomItem(inserted, 0);
    RefPtr<Widget> copy(list->clone());
    auto* cloned = dynamic_cast<ListView*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    cloned->refreshView();
    ASSERT_EQ(cloned->getItems().size(), 3u);
    EXPECT_EQ(cloned->getItem(0)->getName(), "front");
    EXPECT_EQ(cloned->getItemsMargin(), 10);
    list->removeAllItems();
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_TRUE(list->getInnerChildren().empty());
}

TEST_F(EditorWidgetsTest, TextFieldTypingKeepsWholeCharactersWithinTheLimit) {
    TextField* field = TextField::create("Name", "", 20);
    std::vector<TextField::EventType> events;
    field->addEventListener([&](Ref*, TextField::EventType e) { events.push_back(e); });
    EXPECT_EQ(field->getDisplayedText(), "Name") << "the place holder while empty";
    // The limit counts characters, not bytes: the first insert takes two of the four places though
    // it is three bytes long.
    field->setMaxLength(4);
    field->setMaxLengthEnabled(true);
    field->insertText("h\xC3\xA9");                             // "hé"
    field->insertText("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");  // three characters, room for two
    EXPECT_EQ(field->getString(), "h\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(field->getStringLength(), 4u);
    // A call that adds nothing sends no event, which is why only two INSERT_TEXT entries are
    // expected at the end. The insert that was cut to fit still counts as one.
    field->insertText("x");
    EXPECT_EQ(field->getStringLength(), 4u) << "full: nothing added";
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "h\xC3\xA9\xE6\x97\xA5") << "one whole character taken back";
    field->setPasswordEnabled(true);
    field->setPasswordStyleText("\xE2\x80\xA2xyz");  // only the first character counts
    EXPECT_EQ(field->getDisplayedText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(events, (std::vector{TextField::EventType::INSERT_TEXT, TextField::EventType::INSERT_TEXT,
                                   TextField::EventType::DELETE_BACKWARD}));
}

// The keyboard: a tap on an enabled field attaches it, a tap on a disabled one does not, and a field
// that leaves the scene gives the keyboard up without telling its listener (it may be on its way out).
TEST_F(EditorWidgetsTest, TextFieldKeyboardFollowsTapsAndTheScene) {
    scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    frame();
    // Held by the test because the field is compared after it has left the scene.
    RefPtr<TextField> field(TextField::create("Name", "", 20));
    // Gives a fixed 100 x 40 area to tap, whatever the text measures.
    field->ignoreContentAdaptWithSize(false);
    field->setContentSize(Size(100, 40));
    field->setPosition(Vec2(200, 200));
    scene->addChild(field.get());
    std::vector<TextField::EventType> events;
    field->addEventListener([&](Ref*, TextField::EventType e) { events.push_back(e); });
    auto tap = [](Vec2 at) {
        touch(EventTouch::EventCode::BEGAN, at.x, at.y);
        touch(EventTouch::EventCode::ENDED, at.x, at.y);
    };

    field->setEnabled(false);
    tap(world(field.get()));
    EXPECT_EQ(TextField::getAttachedWithIME(), nullptr) << "a disabled field takes no keyboard";
    field->setEnabled(true);
    tap(world(field.get()));
    tap(world(field.get()));
    EXPECT_EQ(TextField::getAttachedWithIME(), field.get());
    field->removeFromParent();
    EXPECT_EQ(TextField::getAttachedWithIME(), nullptr);
    EXPECT_EQ(events, (std::vector{TextField::EventType::ATTACH_WITH_IME})) << "a second tap changes nothing";
}

TEST_F(EditorWidgetsTest, BadFontsAndMapsShowNothingAndNeverCrash) {
    // Each file is broken in its own way: an unclosed quote, a negative x, a width too big for 32
    // bits and an undeclared page in the first, no page line in the second, stray bytes in the
    // third. f/absent.fnt is not written at all.
    assets.write("f/bad.fnt",
                 "info face=\"x\nchar id=65 x=-5 width=999999999999 height=4 xadvance=7 page=9999\n");
    assets.write("f/nopage.fnt", "common lineHeight=10\nchar id=65 width=4 height=4 xadvance=7\n");
    // The length is passed because the text begins with a zero byte, which would otherwise end it
    // at once.
    assets.write("f/garbage.fnt", std::string("\0\xff=\"\"==\n page id=99999 file=\"", 26));
    LogCapture cap;
    for (const char* file : {"f/bad.fnt", "f/nopage.fnt", "f/garbage.fnt", "f/absent.fnt"}) {
        // The text is awkward too: a line break and the first two bytes of a four-byte UTF-8
        // character. A widget is expected for every file, but one without glyph sprites.
        TextBMFont* text = TextBMFont::create("AAA\n\xF0\x9F", file);
        ASSERT_NE(text, nullptr) << file;
        EXPECT_EQ(text->getLabelRenderer()->getChildrenCount(), 0u) << file;
    }
    EXPECT_TRUE(cap.contains("font f/absent.fnt not found"));
    EXPECT_TRUE(cap.contains("f/nopage.fnt is not a bitmap font"));

    png("digits.png", 30, 10);
    // Cells are counted from '0' in the 30 x 10 image, so it holds '0', '1' and '2'. '9' would be
    // cell 9, ':' cell 10 and 'a' cell 49; they get no sprite, yet each still takes its width: 4 *
    // 10 = 40.
    TextAtlas* atlas = TextAtlas::create("09:a", "digits.png", 10, 10, "0");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLabelRenderer()->getChildrenCount(), 1u) << "only '0' lies in a 3-cell map";
    EXPECT_EQ(atlas->getContentSize(), Size(40, 10));
    // A zero width, a negative height and an empty start character leave no cell to cut, and the
    // sprite from before has to go as well.
    atlas->setProperty("12", "digits.png", 0, -3, "");
    EXPECT_EQ(atlas->getLabelRenderer()->getChildrenCount(), 0u);
}

// The widget classes as scripts see them (engine.Widget and the classes below it).
#include <gtest/gtest.h>

#include "LuaFixture.h"
#include "engine/base/EventDispatcher.h"
#include "engine/lua/LuaUiBindings.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"

using namespace engine;

namespace {

// Checks that widgets reach Lua as their own class and that script calls and listeners act on the
// same objects as C++. Tests put C++ widgets into Lua globals with expose, run short scripts and
// compare the strings that come back. The rows of a script table run from top to bottom on shared
// widgets, so a row can depend on what an earlier one set. SetUp makes sure the widget bindings
// are there and leaves a running scene for the touch and scroll tests.
class UiLuaTest : public enginetest::LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        lua_getglobal(L, "engine");
        lua_getfield(L, -1, "Widget");
        // The bindings are registered only when engine.Widget is missing, so not twice. The engine
        // table has to exist already. Both pushed values are popped to leave the Lua stack as it
        // was.
        const bool bound = !lua_isnil(L, -1);
        lua_pop(L, 2);
        if (!bound) registerUiBindings(L);
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        frame();
    }
    void expose(const char* name, Ref* obj) {
        // The object is pushed under the base name engine.Ref, yet scripts must see engine.Button
        // and the like, so the tolua.type checks also prove that the real class is found from the
        // object.
        LuaStack::pushObject(L, obj, "engine.Ref");
        lua_setglobal(L, name);
    }
    Scene* scene = nullptr;
};

}  // namespace

TEST_F(UiLuaTest, WidgetsReachScriptsAsTheirOwnClass) {
    Button* button = Button::create();
    button->setName("ok");
    Text* text = Text::create("hi", "", 12);
    LoadingBar* bar = LoadingBar::create();
    ScrollView* view = ScrollView::create();
    for (auto [name, obj] :
         {std::pair<const char*, Ref*>{"button", button}, {"text", text}, {"bar", bar}, {"view", view}})
        expose(name, obj);
    // The title 'Go' set in the second row is what the clone returns further down. 140 percent is
    // held to 100. In the last row the 10 x 10 button with its anchor at 0, 0 covers (5, 5) but
    // not (50, 5).
    const struct {
        const char *body, *result;
    } cases[] = {
        {"return tolua.type(button) .. ' ' .. tolua.type(text) .. ' ' .. tolua.type(bar) .. ' ' .. "
         "tolua.type(view)",
         "engine.Button engine.Text engine.LoadingBar engine.ScrollView"},
        {"button:setTitleText('Go') return button:getTitleText() .. button:getName()", "Gook"},
        {"text:setString('abc') text:setFontSize(30) return text:getString() .. text:getFontSize()", "abc30"},
        {"bar:setPercent(140) return bar:getPercent()", "100"},
        {"view:setTouchEnabled(false) return tostring(view:isTouchEnabled()) .. "
         "tostring(button:isTouchEnabled())",
         "falsetrue"},
        {"button:setHighlighted(true) return button:isHighlighted()", "true"},
        {"local c = button:clone() return tolua.type(c) .. c:getTitleText()", "engine.ButtonGo"},
        {"button:setContentSize(10, 10) button:setAnchorPoint(0, 0) return tostring(button:hitTest(5, 5)) .. "
         "tostring(button:hitTest(50, 5))",
         "truefalse"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.body), c.result) << c.body;
    // Read from C++ to show that the script changed this very button and not a copy.
    EXPECT_EQ(button->getTitleText(), "Go");
}

// Every widget a layout can hold can be made from a script, and scroll views scroll from one.
TEST_F(UiLuaTest, ScriptsCreateWidgetsAndScrollViews) {
    // A missing image still gives an ImageView, but no Button, so scripts have to expect nil
    // there. getItem counts from 0 in Lua too: getItem(2) is the third row, named row3.
    const struct {
        const char *body, *result;
    } cases[] = {
        {"local t = {} for _, c in ipairs({'Layout', 'ImageView', 'ScrollView', 'RichText', 'Button', "
         "'Text', "
         "'LoadingBar', 'CheckBox', 'Slider', 'TextField', 'ListView', 'PageView', 'TextBMFont', "
         "'TextAtlas'}) do "
         "t[#t + 1] = tolua.type(engine[c]:create()) end return table.concat(t, ' ')",
         "engine.Layout engine.ImageView engine.ScrollView engine.RichText engine.Button engine.Text "
         "engine.LoadingBar engine.CheckBox engine.Slider engine.TextField engine.ListView engine.PageView "
         "engine.TextBMFont engine.TextAtlas"},
        {"local t = engine.Text:create('Hi', '', 24) return t:getString() .. t:getFontSize()", "Hi24"},
        {"return engine.TextField:create('name?', '', 20):getPlaceHolder()", "name?"},
        {"return tolua.type(engine.ImageView:create('missing.png')) .. ' ' .. "
         "tostring(engine.Button:create('missing.png'))",
         "engine.ImageView nil"},
        {"local list = engine.ListView:create() for i = 1, 3 do local row = engine.Layout:create() "
         "row:setName('row' .. i) list:pushBackCustomItem(row) end "
         "return #list:getItems() .. list:getItem(2):getName()",
         "3row3"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.body), c.result) << c.body;

    ScrollView* view = ScrollView::create();
    view->setContentSize(Size(100, 100));
    scene->addChild(view);
    expose("view", view);
    // An assert, since the positions below depend on this size: with a 300-high container in a
    // 100-high view, y runs from -200 at the top to 0 at the bottom, and 50 percent is -100.
    ASSERT_EQ(eval("view:setInnerContainerSize({width = 100, height = 300}) "
                   "return view:getInnerContainerSize().height .. ' ' .. view:getDirection()"),
              "300 1");
    EXPECT_EQ(eval("view:jumpToBottom() return view:getInnerContainerPosition().y"), "0");
    EXPECT_EQ(eval("view:jumpToPercentVertical(50) return view:getInnerContainerPosition().y"), "-100");
    EXPECT_EQ(eval("view:scrollToTop(1, false) return tostring(view:isAutoScrolling())"), "true");
    // The scroll starts at -100 and has 100 units to go in one second at even speed, so each half
    // second adds 50.
    frame(0.5f);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -150);
    frame(0.5f);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -200);
    // A time of 0 moves at once, so the same script can read the new position with no frame
    // between.
    EXPECT_EQ(eval("view:scrollToPercentVertical(100, 0, true) return view:getInnerContainerPosition().y"),
              "0");
    // The jump cancels the scroll started just before it, although no frame has run.
    EXPECT_EQ(eval("view:scrollToBottom(0.5, true) view:jumpToTop() return tostring(view:isAutoScrolling())"),
              "false");
}

TEST_F(UiLuaTest, EditorWidgetClassesAreTypedForScripts) {
    ListView* list = ListView::create();
    for (int i = 0; i < 2; ++i) list->pushBackCustomItem(CheckBox::create());
    PageView* pages = PageView::create();
    pages->addPage(Layout::create());
    for (auto [name, obj] : {std::pair<const char*, Ref*>{"list", list},
                             {"pages", pages},
                             {"field", TextField::create()},
                             {"slider", Slider::create()},
                             {"bmf", TextBMFont::create()},
                             {"atlas", TextAtlas::create()}})
        expose(name, obj);
    // Order matters: item 1 has to be read before removeItem(0) leaves a single item. Limits hold
    // from scripts as well: 'abcdef' is cut to 3 characters and 250 becomes 100. In engine.Layout0
    // the digit is the current page index joined to the class name.
    const struct {
        const char *body, *result;
    } cases[] = {
        {"return tolua.type(list) .. ' ' .. tolua.type(list:getItem(1)) .. ' ' .. #list:getItems() .. ' ' .. "
         "list:getIndex(list:getItem(1))",
         "engine.ListView engine.CheckBox 2 1"},
        {"local box = list:getItem(0) box:setSelected(true) return box:isSelected()", "true"},
        {"list:removeItem(0) return #list:getItems()", "1"},
        {"return tolua.type(pages) .. ' ' .. tolua.type(pages:getPage(0)) .. pages:getCurPageIndex()",
         "engine.PageView engine.Layout0"},
        {"field:setMaxLengthEnabled(true) field:setMaxLength(3) field:setString('abcdef') return "
         "field:getString()",
         "abc"},
        {"slider:setPercent(250) return tolua.type(slider) .. slider:getPercent()", "engine.Slider100"},
        {"bmf:setString('7') atlas:setString('8') return tolua.type(bmf) .. bmf:getString() .. "
         "tolua.type(atlas) .. atlas:getString()",
         "engine.TextBMFont7engine.TextAtlas8"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.body), c.result) << c.body;
}

TEST_F(UiLuaTest, EditorWidgetEventsReachScriptListeners) {
    CheckBox* box = CheckBox::create();
    // With no image to take a size from, the widgets get fixed sizes. The bottom-left anchors then
    // put the box at 0 to 50 both ways and the slider at y 100 to 110, where the touches below
    // land.
    box->ignoreContentAdaptWithSize(false);
    box->setContentSize(Size(50, 50));
    box->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Slider* slider = Slider::create();
    slider->ignoreContentAdaptWithSize(false);
    slider->setContentSize(Size(100, 10));
    slider->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    slider->setPosition(0, 100);
    scene->addChild(box);
    scene->addChild(slider);
    expose("box", box);
    expose("slider", slider);
    // heard has to be a string before a listener appends to it, and a Lua global so that the test
    // can read it back.
    ASSERT_EQ(run("heard = '' "
                  "box:addEventListener(function(sender, e) heard = heard .. tolua.type(sender) .. e .. "
                  "tostring(sender:isSelected()) .. ' ' end) "
                  "slider:addEventListener(function(sender, e) heard = heard .. e .. ':' .. "
                  "sender:getPercent() .. ' ' end)"),
              0);
    auto* ed = Director::getInstance()->getEventDispatcher();
    using Code = EventTouch::EventCode;
    for (int i = 0; i < 2; ++i) {
        ed->dispatchTouches(Code::BEGAN, {{1, 10, 10}});
        ed->dispatchTouches(Code::ENDED, {{1, 10, 10}});
    }
    ed->dispatchTouches(Code::BEGAN, {{1, 25, 105}});
    ed->dispatchTouches(Code::MOVED, {{1, 75, 105}});
    ed->dispatchTouches(Code::ENDED, {{1, 75, 105}});
    // The box starts unselected, so the first tap sends 0 with the new state already true, and the
    // second sends 1 with false. The slider is 100 wide, so x 25 and 75 are the percentages
    // themselves; its release changes nothing and adds no entry.
    EXPECT_EQ(global("heard"), "engine.CheckBox0true engine.CheckBox1false 0:25 0:75 ");
}

TEST_F(UiLuaTest, TouchListenerGetsSenderAndPhase) {
    Button* button = Button::create();
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(100, 100));
    button->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    button->setName("ok");
    scene->addChild(button);
    expose("button", button);
    ASSERT_EQ(run("heard = '' button:addTouchEventListener(function(sender, phase) "
                  "heard = heard .. sender:getName() .. phase .. ' ' end)"),
              0);
    auto* ed = Director::getInstance()->getEventDispatcher();
    using Code = EventTouch::EventCode;
    ed->dispatchTouches(Code::BEGAN, {{1, 10, 10}});
    ed->dispatchTouches(Code::MOVED, {{1, 20, 20}});
    ed->dispatchTouches(Code::ENDED, {{1, 20, 20}});
    ed->dispatchTouches(Code::BEGAN, {{1, 10, 10}});
    ed->dispatchTouches(Code::ENDED, {{1, 500, 500}});
    // Phases arrive as numbers: 0 began, 1 moved, 2 ended, 3 cancelled. The second press is let go
    // at (500, 500), outside the 100 x 100 button, hence ok3. The check has to come before the Lua
    // state is destroyed, as heard lives in it.
    EXPECT_EQ(global("heard"), "ok0 ok1 ok2 ok0 ok3 ");

    // The listener outlives the state without harm.
    LuaEngine::destroyInstance();
    // The button still has its listener, but the Lua function behind it is gone. There is nothing
    // to compare: the test passes if both touches get through.
    ed->dispatchTouches(Code::BEGAN, {{1, 10, 10}});
    ed->dispatchTouches(Code::ENDED, {{1, 10, 10}});
}

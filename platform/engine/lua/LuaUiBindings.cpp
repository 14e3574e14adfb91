#include "engine/lua/LuaUiBindings.h"

#include <memory>

#include "engine/lua/Handler.h"
#include "engine/lua/LuaBinding.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/RichText.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"

namespace engine {

using namespace engine::lua;

namespace {

// A listener's script function, released with the last copy of the listener. The sender reaches the
// script as a widget, with a code: the touch phase (0 began, 1 moved, 2 ended, 3 cancelled), or the
// widget's own event.
std::shared_ptr<const Handler> handlerFor(lua_State* L, LuaFunction fn) {
    if (LuaStack::fromState(L) == nullptr) return nullptr;
    return std::make_shared<const Handler>(L, fn);
}

void addTouchEventListener(Widget* widget, lua_State* L, LuaFunction fn) {
    if (auto handler = handlerFor(L, fn))
        widget->addTouchEventListener([handler](Ref* sender, Widget::TouchEventType phase) {
            handler->call(ObjectAs{sender, "engine.Widget"}, int(phase));
        });
}

// The editor widgets' own events, as fn(sender, code) with the codes of their event types.
template <class W>
void addWidgetEventListener(W* widget, lua_State* L, LuaFunction fn) {
    if (auto handler = handlerFor(L, fn))
        widget->addEventListener([handler](Ref* sender, typename W::EventType e) {
            handler->call(ObjectAs{sender, "engine.Widget"}, int(e));
        });
}

const LuaClass kWidget =
    luaClass<Widget>("engine.Widget", "engine.Node",
                     {
                         {"setTouchEnabled", &Widget::setTouchEnabled},
                         {"isTouchEnabled", &Widget::isTouchEnabled},
                         {"setHighlighted", &Widget::setHighlighted},
                         {"isHighlighted", &Widget::isHighlighted},
                         {"addTouchEventListener", addTouchEventListener,
                          doc("the function gets the sender and the phase: 0 began, 1 moved, 2 ended, "
                              "3 cancelled")},
                         {"hitTest", [](Widget* w, float x, float y) { return w->hitTest(Vec2(x, y)); }},
                         {"clone", &Widget::clone},
                     });

const LuaClass kLayout = luaClass<Layout>("engine.Layout", "engine.Widget", {});
const LuaClass kImageView = luaClass<ImageView>("engine.ImageView", "engine.Widget", {});
// A scroll view is a panel natively; its script class says so, so it is found as the more derived one.
const LuaClass kScrollView = luaClass<ScrollView>("engine.ScrollView", "engine.Layout", {});
const LuaClass kRichText = luaClass<RichText>("engine.RichText", "engine.Widget", {});

const LuaClass kButton = luaClass<Button>("engine.Button", "engine.Widget",
                                          {
                                              {"setTitleText", &Button::setTitleText},
                                              {"getTitleText", &Button::getTitleText},
                                          });

const LuaClass kText = luaClass<Text>("engine.Text", "engine.Widget",
                                      {
                                          {"setString", &Text::setString},
                                          {"getString", &Text::getString},
                                          {"setFontSize", &Text::setFontSize},
                                          {"getFontSize", &Text::getFontSize},
                                      });

const LuaClass kLoadingBar = luaClass<LoadingBar>("engine.LoadingBar", "engine.Widget",
                                                  {
                                                      {"setPercent", &LoadingBar::setPercent},
                                                      {"getPercent", &LoadingBar::getPercent},
                                                  });

const LuaClass kCheckBox = luaClass<CheckBox>("engine.CheckBox", "engine.Widget",
                                              {
                                                  {"setSelected", &CheckBox::setSelected},
                                                  {"isSelected", &CheckBox::isSelected},
                                                  // 0 selected, 1 unselected
                                                  {"addEventListener", addWidgetEventListener<CheckBox>},
                                              });

const LuaClass kSlider = luaClass<Slider>("engine.Slider", "engine.Widget",
                                          {
                                              {"setPercent", &Slider::setPercent},
                                              {"getPercent", &Slider::getPercent},
                                              // 0 percent changed
                                              {"addEventListener", addWidgetEventListener<Slider>},
                                          });

const LuaClass kTextField = luaClass<TextField>("engine.TextField", "engine.Widget",
                                                {
                                                    {"setString", &TextField::setString},
                                                    {"getString", &TextField::getString},
                                                    {"setPlaceHolder", &TextField::setPlaceHolder},
                                                    {"getPlaceHolder", &TextField::getPlaceHolder},
                                                    {"setMaxLength", &TextField::setMaxLength},
                                                    {"getMaxLength", &TextField::getMaxLength},
                                                    {"setMaxLengthEnabled", &TextField::setMaxLengthEnabled},
                                                    {"isMaxLengthEnabled", &TextField::isMaxLengthEnabled},
                                                    {"setPasswordEnabled", &TextField::setPasswordEnabled},
                                                    {"isPasswordEnabled", &TextField::isPasswordEnabled},
                                                    {"attachWithIME", &TextField::attachWithIME},
                                                    {"detachWithIME", &TextField::detachWithIME},
                                                    // 0 attach keyboard, 1 detach, 2 text inserted, 3 deleted
                                                    {"addEventListener", addWidgetEventListener<TextField>},
                                                });

// Lists and pages are panels natively, as scroll views are.
const LuaClass kListView =
    luaClass<ListView>("engine.ListView", "engine.ScrollView",
                       {
                           {"pushBackCustomItem", &ListView::pushBackCustomItem},
                           {"insertCustomItem", &ListView::insertCustomItem},
                           {"removeItem", &ListView::removeItem},
                           {"removeLastItem", &ListView::removeLastItem},
                           {"removeAllItems", &ListView::removeAllItems},
                           // Script indexes are those of the native list: the first item is 0.
                           {"getItem", &ListView::getItem},
                           {"getItems", &ListView::getItems},
                           {"getIndex", &ListView::getIndex},
                           {"getCurSelectedIndex", &ListView::getCurSelectedIndex},
                           {"setItemsMargin", &ListView::setItemsMargin},
                           {"getItemsMargin", &ListView::getItemsMargin},
                           {"refreshView", &ListView::refreshView},
                           // 0 an item's press began, 1 it ended
                           {"addEventListener", addWidgetEventListener<ListView>},
                       });

const LuaClass kPageView = luaClass<PageView>("engine.PageView", "engine.Layout",
                                              {
                                                  {"addPage", &PageView::addPage},
                                                  {"removePageAtIndex", &PageView::removePageAtIndex},
                                                  {"getPage", &PageView::getPage},
                                                  {"getPages", &PageView::getPages},
                                                  {"getCurPageIndex", &PageView::getCurPageIndex},
                                                  {"scrollToPage", &PageView::scrollToPage},
                                                  // 0 turned to another page
                                                  {"addEventListener", addWidgetEventListener<PageView>},
                                              });

const LuaClass kTextBMFont = luaClass<TextBMFont>("engine.TextBMFont", "engine.Widget",
                                                  {
                                                      {"setString", &TextBMFont::setString},
                                                      {"getString", &TextBMFont::getString},
                                                  });

const LuaClass kTextAtlas = luaClass<TextAtlas>("engine.TextAtlas", "engine.Widget",
                                                {
                                                    {"setString", &TextAtlas::setString},
                                                    {"getString", &TextAtlas::getString},
                                                });

}  // namespace

void registerUiBindings(lua_State* L) {
    registerClasses(
        L, "lua_engine_",
        {&kWidget, &kLayout, &kImageView, &kScrollView, &kRichText, &kButton, &kText, &kLoadingBar,
         &kCheckBox, &kSlider, &kTextField, &kListView, &kPageView, &kTextBMFont, &kTextAtlas});
}

}  // namespace engine

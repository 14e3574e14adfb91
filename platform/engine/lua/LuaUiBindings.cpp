/*
 * Describes the UI widgets to scripts as constant tables, one for each class, which pair script
 * names with native functions, and hands the tables to the binding layer in registerUiBindings.
 * Arguments and results cross through the Value conversions, so most entries are plain member
 * pointers; a lambda or free function stands where a creator is wrapped or an argument needs
 * reshaping. Script listeners take a longer path: the function arrives as a LuaFunction reference,
 * handlerFor wraps it in a shared Handler, and the native listener captures that and calls it with
 * the sender and an integer code. Each class names its script base, so inherited functions are not
 * listed again.
 */
#include "engine/lua/LuaUiBindings.h"

#include <memory>
#include <optional>
#include <string>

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
    // With no LuaStack for this state there is no handler. Both callers test for that null and
    // then leave the widget's listener as it was, rather than install one that could not reach a
    // script.
    if (LuaStack::fromState(L) == nullptr) return nullptr;
    // Copying a listener copies the shared pointer and not the Handler, so however many copies the
    // widget makes, they share one reference to the script function.
    return std::make_shared<const Handler>(L, fn);
}

// Stands in for the member function in kWidget's table, because a script function cannot be passed
// where a native listener is expected. The script supplies only the function; the state is needed
// here to build its handler.
void addTouchEventListener(Widget* widget, lua_State* L, LuaFunction fn) {
    // The lambda captures the handler by value. A captured reference would dangle once this
    // function returns, long before the first touch.
    if (auto handler = handlerFor(L, fn))
        widget->addTouchEventListener([handler](Ref* sender, Widget::TouchEventType phase) {
            // The sender is known here only as a Ref, so its script type has to be named. ObjectAs
            // treats that name as a minimum: a touched button reaches the script as engine.Button,
            // the more derived bound class, and setTitleText can be called on it directly.
            handler->call(ObjectAs{sender, "engine.Widget"}, int(phase));
        });
}

// The editor widgets' own events, as fn(sender, code) with the codes of their event types.
template <class W>
void addWidgetEventListener(W* widget, lua_State* L, LuaFunction fn) {
    // W must have an EventType and an addEventListener that accepts a function of (Ref*,
    // EventType). The classes that use this template each register their own instantiation, so the
    // codes of one widget say nothing about those of another.
    if (auto handler = handlerFor(L, fn))
        widget->addEventListener([handler](Ref* sender, typename W::EventType e) {
            // The code is the enumerator's numeric value. Reordering a widget's native event enum
            // would silently change what existing scripts receive, and the event notes in the
            // tables below would no longer hold.
            handler->call(ObjectAs{sender, "engine.Widget"}, int(e));
        });
}

// A creator's note: what a new widget needs before it shows.
constexpr const char* kCreateNote = "a new, empty widget: set its size and position and add it to a panel";

// Scroll views scroll vertically unless told: 0 none, 1 vertical, 2 horizontal, 3 both.
void setDirection(ScrollView* v, int direction) {
    // Numbers outside 0 to 3 are ignored and the view keeps its direction; cast unchecked, a 7
    // would become a Direction with no enumerator. Fractions are truncated before they get here,
    // so 2.7 arrives as 2 and -0.5 as 0, which passes the test.
    if (direction >= 0 && direction <= 3) v->setDirection(static_cast<ScrollView::Direction>(direction));
}

// The functions listed here are also reached from the widget classes below through their base
// names. hitTest takes two plain numbers, where a bound Vec2 parameter would demand a table {x=,
// y=}. The boolean setters accept only true, false or nil (read as false): setTouchEnabled(1) does
// not convert, so the call does nothing.
const LuaClass kWidget = luaClass<Widget>(
    "engine.Widget", "engine.Node",
    doc("The base of the layout widgets: touches and their listener, hit tests, clones."),
    {
        {"setTouchEnabled", &Widget::setTouchEnabled},
        {"isTouchEnabled", &Widget::isTouchEnabled},
        {"setHighlighted", &Widget::setHighlighted},
        {"isHighlighted", &Widget::isHighlighted},
        {"addTouchEventListener", addTouchEventListener, callback("sender: engine.Widget, phase: integer"),
         doc("the function gets the sender and the phase: 0 began, 1 moved, 2 ended, "
             "3 cancelled")},
        {"hitTest", [](Widget* w, float x, float y) { return w->hitTest(Vec2(x, y)); }},
        {"clone", &Widget::clone},
    });

// Adds only a creator, but the class still matters for type lookup: an object of an unbound native
// class derived from Layout fits both engine.Widget and engine.Layout, and LuaTypeMap picks the
// deeper one, engine.Layout.
const LuaClass kLayout =
    luaClass<Layout>("engine.Layout", "engine.Widget", doc("A panel: a widget that holds other widgets."),
                     {
                         {"create", classFn([] { return Layout::create(); }), doc(kCreateNote)},
                     });
// Two creators share one script name and differ in their parameters. The file parameter is a
// std::string, which also accepts a number and reads it as text.
const LuaClass kImageView = luaClass<ImageView>(
    "engine.ImageView", "engine.Widget", doc("An image."),
    {
        {"create", classFn([] { return ImageView::create(); }),
         classFn([](const std::string& file) { return ImageView::create(file); }),
         doc("() or (image file of the assets); one that cannot be loaded logs a line and shows nothing")},
    });
// A scroll view is a panel natively; its script class says so, so it is found as the more derived one.
const LuaClass kScrollView = luaClass<ScrollView>(
    "engine.ScrollView", "engine.Layout",
    doc("A clipped panel whose content scrolls; scroll it from a script with scrollTo*/jumpTo*."),
    {
        {"create", classFn([] { return ScrollView::create(); }), doc(kCreateNote)},
        {"setInnerContainerSize", &ScrollView::setInnerContainerSize,
         doc("the size of what scrolls (never smaller than the view)")},
        {"getInnerContainerSize", &ScrollView::getInnerContainerSize},
        {"getInnerContainerPosition", &ScrollView::getInnerContainerPosition,
         doc("where what scrolls stands: y is 0 at the bottom end, view height - inner height at the top")},
        {"setDirection", setDirection, doc("0 none, 1 vertical (the default), 2 horizontal, 3 both")},
        {"getDirection", [](ScrollView* v) { return static_cast<int>(v->getDirection()); }},
        {"setBounceEnabled", &ScrollView::setBounceEnabled},
        {"isBounceEnabled", &ScrollView::isBounceEnabled},
        {"jumpToTop", &ScrollView::jumpToTop},
        {"jumpToBottom", &ScrollView::jumpToBottom},
        {"jumpToLeft", &ScrollView::jumpToLeft},
        {"jumpToRight", &ScrollView::jumpToRight},
        {"jumpToPercentVertical", &ScrollView::jumpToPercentVertical, doc("0 the top, 100 the bottom")},
        {"jumpToPercentHorizontal", &ScrollView::jumpToPercentHorizontal,
         doc("0 the left end, 100 the right")},
        {"scrollToTop", &ScrollView::scrollToTop,
         doc("(seconds, attenuated): moves over that many seconds of frames, slowing toward the end when "
             "attenuated; 0 moves at once. A touch or another scroll stops it")},
        {"scrollToBottom", &ScrollView::scrollToBottom, doc("(seconds, attenuated), as scrollToTop")},
        {"scrollToLeft", &ScrollView::scrollToLeft, doc("(seconds, attenuated), as scrollToTop")},
        {"scrollToRight", &ScrollView::scrollToRight, doc("(seconds, attenuated), as scrollToTop")},
        {"scrollToPercentVertical", &ScrollView::scrollToPercentVertical,
         doc("(percent, seconds, attenuated): 0 the top, 100 the bottom")},
        {"scrollToPercentHorizontal", &ScrollView::scrollToPercentHorizontal,
         doc("(percent, seconds, attenuated): 0 the left end, 100 the right")},
        {"isAutoScrolling", &ScrollView::isAutoScrolling, doc("a scrollTo* is under way")},
    });
// Only the creator is its own; size, position and touches are handled through the functions of its
// script bases.
const LuaClass kRichText = luaClass<RichText>(
    "engine.RichText", "engine.Widget", doc("Text in several styles and images, wrapped in lines."),
    {
        {"create", classFn([] { return RichText::create(); }), doc(kCreateNote)},
    });

// No event listener of its own is bound here. A script learns of a press through the inherited
// addTouchEventListener, where phase 2 marks the end of the touch.
const LuaClass kButton =
    luaClass<Button>("engine.Button", "engine.Widget", doc("A button with a title."),
                     {
                         {"create", classFn([] { return Button::create(); }),
                          classFn([](const std::string& normal, std::optional<std::string> pressed,
                                     std::optional<std::string> disabled) {
                              // The native creator takes three plain strings, so value_or fills in
                              // for each image the script leaves out. The order is fixed: to give
                              // a disabled image, a script must also put something in the pressed
                              // place, nil included.
                              return Button::create(normal, pressed.value_or(""), disabled.value_or(""));
                          }),
                          doc("() or (normal image[, pressed image[, disabled image]]) of "
                              "the assets; nil when the normal image cannot be loaded")},
                         {"setTitleText", &Button::setTitleText},
                         {"getTitleText", &Button::getTitleText},
                     });

// The text and font size can be changed after creation, while the font itself can be chosen from
// this table only in the three-argument creator.
const LuaClass kText =
    luaClass<Text>("engine.Text", "engine.Widget", doc("A line or block of text in a font."),
                   {
                       {"create", classFn([] { return Text::create(); }),
                        classFn([](const std::string& text, const std::string& font, float size) {
                            // None of the three is optional, unlike the trailing arguments of
                            // Button and LoadingBar. The size is read as a float, and a script
                            // number too large for one, such as 1e300, saturates to the largest
                            // finite float instead of becoming infinite.
                            return Text::create(text, font, size);
                        }),
                        doc("() or (text, font file or \"\" for the default, size)")},
                       {"setString", &Text::setString},
                       {"getString", &Text::getString},
                       {"setFontSize", &Text::setFontSize},
                       {"getFontSize", &Text::getFontSize},
                   });

// The percent is the bar's only state bound here, and it reports no events: the script drives it
// with setPercent.
const LuaClass kLoadingBar =
    luaClass<LoadingBar>("engine.LoadingBar", "engine.Widget", doc("A bar filled to a percent."),
                         {
                             {"create", classFn([] { return LoadingBar::create(); }),
                              classFn([](const std::string& texture, std::optional<float> percent) {
                                  // Without a percent the bar starts at 0, so create(image) and
                                  // create(image, 0) do the same.
                                  return LoadingBar::create(texture, percent.value_or(0.f));
                              }),
                              doc("() or (bar image[, percent])")},
                             {"setPercent", &LoadingBar::setPercent},
                             {"getPercent", &LoadingBar::getPercent},
                         });

// The listener is the template instantiated for CheckBox, so the code comes from
// CheckBox::EventType. It already tells the new state, and isSelected on the sender reads it at
// other times.
const LuaClass kCheckBox = luaClass<CheckBox>(
    "engine.CheckBox", "engine.Widget", doc("A box the player selects or unselects."),
    {
        {"create", classFn([] { return CheckBox::create(); }), doc(kCreateNote)},
        {"setSelected", &CheckBox::setSelected},
        {"isSelected", &CheckBox::isSelected},
        {"addEventListener", addWidgetEventListener<CheckBox>,
         callback("sender: engine.Widget, event: integer"), doc("event: 0 selected, 1 unselected")},
    });

// The event carries no percent. The sender arrives as engine.Slider, the bound class, although the
// callback is annotated with engine.Widget, so the script can call sender:getPercent() at once.
const LuaClass kSlider =
    luaClass<Slider>("engine.Slider", "engine.Widget", doc("A bar the player drags to a percent."),
                     {
                         {"create", classFn([] { return Slider::create(); }), doc(kCreateNote)},
                         {"setPercent", &Slider::setPercent},
                         {"getPercent", &Slider::getPercent},
                         {"addEventListener", addWidgetEventListener<Slider>,
                          callback("sender: engine.Widget, event: integer"),
                          doc("event: 0 the percent changed (read it with getPercent)")},
                     });

// The length limit and its switch are separate settings, each with its own getter. The switches
// take booleans: setPasswordEnabled(1) is refused by the conversion and changes nothing.
const LuaClass kTextField = luaClass<TextField>(
    "engine.TextField", "engine.Widget", doc("A text input, with the on-screen keyboard."),
    {
        {"create", classFn([] { return TextField::create(); }),
         classFn([](const std::string& placeholder, const std::string& font, float size) {
             // The first argument is the placeholder, not the entered text as in Text's creator;
             // the text itself is set with setString.
             return TextField::create(placeholder, font, size);
         }),
         doc("() or (placeholder, font file or \"\" for the default, size)")},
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
        {"addEventListener", addWidgetEventListener<TextField>,
         callback("sender: engine.Widget, event: integer"),
         doc("event: 0 the keyboard attached, 1 detached, 2 text "
             "inserted, 3 text deleted")},
    });

// Lists and pages are panels natively, as scroll views are.
const LuaClass kListView = luaClass<ListView>(
    "engine.ListView", "engine.ScrollView", doc("A scroll view whose items stand in one column or row."),
    {
        {"create", classFn([] { return ListView::create(); }), doc(kCreateNote)},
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
        {"addEventListener", addWidgetEventListener<ListView>,
         callback("sender: engine.Widget, event: integer"),
         doc("event: 0 an item's press began, 1 it ended (getCurSelectedIndex says which)")},
    });

// The script base is engine.Layout and not engine.ScrollView, so jumpToTop and the like are not
// offered through it; pages are turned with scrollToPage. Index arguments are handed to the native
// functions without any shift by one.
const LuaClass kPageView = luaClass<PageView>(
    "engine.PageView", "engine.Layout", doc("Pages the player swipes between, one shown at a time."),
    {
        {"create", classFn([] { return PageView::create(); }), doc(kCreateNote)},
        {"addPage", &PageView::addPage},
        {"removePageAtIndex", &PageView::removePageAtIndex},
        {"getPage", &PageView::getPage},
        {"getPages", &PageView::getPages},
        {"getCurPageIndex", &PageView::getCurPageIndex},
        {"scrollToPage", &PageView::scrollToPage},
        {"addEventListener", addWidgetEventListener<PageView>,
         callback("sender: engine.Widget, event: integer"),
         doc("event: 0 turned to another page (getCurPageIndex)")},
    });

// Unlike Text, it has no font size functions: a bitmap font's glyphs are images drawn beforehand
// at their own size.
const LuaClass kTextBMFont =
    luaClass<TextBMFont>("engine.TextBMFont", "engine.Widget", doc("Text drawn with a bitmap font."),
                         {
                             {"create", classFn([] { return TextBMFont::create(); }),
                              classFn([](const std::string& text, const std::string& fnt) {
                                  // Text comes first and the font file second, and both are needed
                                  // for this form.
                                  return TextBMFont::create(text, fnt);
                              }),
                              doc("() or (text, .fnt file of the assets)")},
                             {"setString", &TextBMFont::setString},
                             {"getString", &TextBMFont::getString},
                         });

// The character width and height are integers, so 16.9 is cut to 16. The first character is taken
// as a string; a script that passes the number 0 gets the same result as with "0".
const LuaClass kTextAtlas = luaClass<TextAtlas>(
    "engine.TextAtlas", "engine.Widget", doc("Digits or characters drawn from a character map image."),
    {
        {"create", classFn([] { return TextAtlas::create(); }),
         classFn([](const std::string& text, const std::string& charMap, int w, int h,
                    const std::string& first) { return TextAtlas::create(text, charMap, w, h, first); }),
         doc("() or (text, character map image, character width, height, "
             "first character)")},
        {"setString", &TextAtlas::setString},
        {"getString", &TextAtlas::getString},
    });

}  // namespace

// The tables above are filled during static initialisation, so this must not be called from
// another file's static initialiser, where they may still be empty.
void registerUiBindings(lua_State* L) {
    // Bases stand before the classes derived from them, because LuaTypeMap::add takes a class's
    // depth from a base it already knows. With engine.Node at 1, Widget gets 2, Layout 3,
    // ScrollView 4 and ListView 5. Were ListView added ahead of ScrollView it would get 1, and
    // objects of an unbound class derived from it would be reported as engine.ScrollView. A new
    // widget table has to be listed here too, after its base.
    registerClasses(
        L, "lua_engine_",
        {&kWidget, &kLayout, &kImageView, &kScrollView, &kRichText, &kButton, &kText, &kLoadingBar,
         &kCheckBox, &kSlider, &kTextField, &kListView, &kPageView, &kTextBMFont, &kTextAtlas});
}

}  // namespace engine

/*
 * Binds the custom widgets, the progress action, the shader manager and the animation helper. Most
 * entries are plain member or static function pointers. The wrappers cover what a pointer cannot
 * express: picking one of two overloads, turning a Lua function into a Handler, and checking
 * objects that arrive as a plain Ref. The list at the end splits the tables between two binding
 * groups.
 */
#include <string>
#include <vector>

#include "engine/assets/Animation.h"
#include "engine/assets/GLProgram.h"
#include "engine/base/Event.h"
#include "engine/base/Touch.h"
#include "engine/ui/LoadingBar.h"
#include "script/bindings/Bindings.h"
#include "ui/AnimationHelper.h"
#include "ui/Coverflow.h"
#include "ui/CustomButton.h"
#include "ui/CustomRichText.h"
#include "ui/CustomScrollView.h"
#include "ui/ProgressToAction.h"
#include "ui/ShaderManager.h"

using namespace engine::lua;

namespace {

// B cannot be deduced from the arguments, so the tables name it: one wrapper serves both
// CustomButton and FixedPriorityButton. texType is passed on unchanged.
template <class B>
B* createButton(const char* normal, const char* pressed, const char* disabled, int texType) {
    return B::createCustomButton(normal, pressed, disabled, texType);
}

// Coverflow::updateOffset makes the script call with the coverflow and the new index, after the
// C++ listener has had its turn.
void addCoverflowHandler(Coverflow* c, lua_State* L, LuaFunction fn) {
    c->addScriptEventHandler(Handler(L, fn));
}

// Only a real touch and event go up the widget chain; anything else is ignored.
void interceptTouchEvent(CustomScrollView* view, int type, engine::Widget* sender, engine::Ref* touch,
                         engine::Ref* event) {
    // The script may hand over any engine object, so both arrive as Ref. The casts give null for a
    // wrong type as well as for a missing object, and one test below covers both.
    auto* t = dynamic_cast<engine::Touch*>(touch);
    auto* e = dynamic_cast<engine::Event*>(event);
    // The range is tested while type is still an int: 0 to 3 pass, 4 or -1 return without a call.
    // Testing after the cast would compare an enum that may hold no valid value.
    if (!t || !e || type < 0 || type > 3) return;
    view->interceptTouchEvent(static_cast<engine::Widget::TouchEventType>(type), sender, t, e);
}

// loadAnimation is overloaded, so its bare name cannot go into the table; each named wrapper fixes
// one form. The result is null when the file is missing or its frame count is out of range, and
// scripts should expect that.
engine::Animation* loadAnimation(const char* config) {
    return AnimationHelper::loadAnimation(config);
}
// The atlas comes first and the config second, so the config path changes place compared with the
// one-argument form.
engine::Animation* loadAnimationWithAtlas(const char* atlas, const char* config) {
    return AnimationHelper::loadAnimation(atlas, config);
}

}  // namespace

// The order of calls matters. Add the template children and set the interval first, then call
// layout, which reads the interval to decide how many items to make. An interval set afterwards
// changes the spacing of the existing items but not their number. create and createInstance lead
// to the same function.
const LuaClass kCoverflowClass = luaClass<Coverflow>(
    "Coverflow", "engine.Layout", doc("A carousel of items on an arc, one of them selected."),
    {
        {"create", classFn(&Coverflow::create)},
        {"createInstance", native("createInstance"), classFn(&Coverflow::create)},
        {"layout", &Coverflow::layout, doc("turns the template children into the items; call it once")},
        {"getSelectedIndex", &Coverflow::getSelectedIndex},
        {"setSelectedIndex", &Coverflow::setSelectedIndex},
        {"getSelectedItem", &Coverflow::getSelectedItem},
        {"getRadius", &Coverflow::getRadius},
        {"setRadius", &Coverflow::setRadius},
        {"getIntervalDegree", &Coverflow::getIntervalDegree},
        {"setIntervalDegree", &Coverflow::setIntervalDegree,
         doc("degrees between neighbouring items (360 / interval items, at most 360): one that gives "
             "more, such as an angle in radians, is refused with a log line and the previous one stays")},
        {"getMinScale", &Coverflow::getMinScale},
        {"setMinScale", &Coverflow::setMinScale},
        {"addEventListener", addCoverflowHandler, callback("sender: engine.Widget, index: integer"),
         doc("the function gets the coverflow and the new selected index after every settle")},
    });

// The content has to be added as a child before initScrollView, because that call binds the first
// child it finds. The scroll and zoom functions act on this content, so they belong after it.
const LuaClass kCustomScrollViewClass = luaClass<CustomScrollView>(
    "CustomScrollView", "engine.Layout",
    doc("A map view: scrolls and zooms a large content in two directions."),
    {
        {"create", classFn(&CustomScrollView::create)},
        {"createInstance", native("createInstance"), classFn(&CustomScrollView::create)},
        {"initScrollView", &CustomScrollView::initScrollView, doc("binds the first child as the content")},
        {"scrollBy", &CustomScrollView::scrollBy},
        {"scrollBySmooth", &CustomScrollView::scrollBySmooth},
        {"scrollToCenter", &CustomScrollView::scrollToCenter},
        {"scrollToTarget", &CustomScrollView::scrollToTarget},
        {"scrollToTargetSmooth", &CustomScrollView::scrollToTargetSmooth},
        {"zoomTo", &CustomScrollView::zoomTo, doc("sends EVENT_MAP_ZOOM when the clamped scale changes")},
        {"zoomBy", &CustomScrollView::zoomBy},
        {"zoomToMin", &CustomScrollView::zoomToMin},
        {"getMinZoomValue", &CustomScrollView::getMinZoomValue},
        {"interceptTouchEvent", interceptTouchEvent},
    });

// The base is engine.Button, so the table holds just the three-image creation and the click area.
const LuaClass kCustomButtonClass = luaClass<CustomButton>(
    "CustomButton", "engine.Button", doc("A button made of three images (normal, pressed, disabled)."),
    {
        {"createCustomButton", classFn(createButton<CustomButton>),
         doc("normal, pressed and disabled images, then 0 for files or 1 for sprite frames")},
        {"setClickRectArray", &CustomButton::setClickRectArray,
         doc("an array of {x=, y=} from the top-left corner, y downwards; empty: the whole button")},
    });

// Created with the same four arguments as CustomButton. Both derive from engine.Button and not
// from each other, so setClickRectArray is not offered here.
const LuaClass kFixedPriorityButtonClass = luaClass<FixedPriorityButton>(
    "FixedPriorityButton", "engine.Button", doc("A button that takes touches before the widgets above it."),
    {
        {"createCustomButton", classFn(createButton<FixedPriorityButton>)},
        {"setFixedPriority", &FixedPriorityButton::setFixedPriority,
         doc("below 0 hears touches before the scene, above 0 after it")},
    });

// Colours cross as Lua tables and the text as mark-up. create and createInstance are two names for
// one function.
const LuaClass kCustomRichTextClass = luaClass<CustomRichText>(
    "CustomRichText", "engine.RichText",
    doc("Rich text from the game's mark-up (colours, images, line breaks)."),
    {
        {"create", classFn(&CustomRichText::create)},
        {"createInstance", native("createInstance"), classFn(&CustomRichText::create)},
        {"setString", &CustomRichText::setString, doc("replaces the content with the mark-up's runs")},
        {"getFontSize", &CustomRichText::getFontSize},
        {"setFontSize", &CustomRichText::setFontSize},
        {"getFontName", &CustomRichText::getFontName},
        {"setFontName", &CustomRichText::setFontName},
        {"getFontColor", &CustomRichText::getFontColor},
        {"setFontColor", &CustomRichText::setFontColor, doc("a colour table {r=, g=, b=}")},
    });

// create can return nil, for example with a total of 0, so a script should test the result before
// running it.
const LuaClass kProgressToActionClass = luaClass<ProgressToAction>(
    "ProgressToAction", "engine.Action", doc("An action that moves a loading bar to a percent over time."),
    {
        {"create", classFn(&ProgressToAction::create),
         doc("duration, loading bar, total, from, to; nil without a bar or with a total not above 0")},
    });

// There is no base class; scripts reach the one manager through getInstance and refer to programs
// by name.
const LuaClass kShaderManagerClass = luaClass<ShaderManager>(
    "ShaderManager", "", doc("The game's GL programs by name: creating, reloading and deleting them."),
    {
        {"getInstance", classFn(&ShaderManager::getInstance)},
        {"init", &ShaderManager::init},
        {"createProgram", &ShaderManager::createProgram},
        {"getOrCreateProgram", &ShaderManager::getOrCreateProgram},
        {"deleteProgram", &ShaderManager::deleteProgram},
        {"reloadProgram", &ShaderManager::reloadProgram},
        {"reloadPrograms", &ShaderManager::reloadPrograms},
    });

// All entries are class functions, called without an object. For loadAnimation the number of
// arguments selects the form: one string is the config, two are the atlas and the config.
const LuaClass kAnimationHelperClass = luaClass<AnimationHelper>(
    "AnimationHelper", "engine.Ref", doc("Loads and unloads the sprite-sheet animations of the assets."),
    {
        {"loadAnimation", classFn(loadAnimation), classFn(loadAnimationWithAtlas)},
        {"unloadAnimation", classFn(&AnimationHelper::unloadAnimation)},
        {"preloadAnimation", classFn(&AnimationHelper::preloadAnimation)},
    });

// Only the rich text and the animation helper go to the FrameworkManual group; the other six are
// listed under Framework. A new table needs an entry here to be part of kUiBindings.
const BindingList kUiBindings = {
    {BindingGroup::FrameworkManual, kCustomRichTextClass},
    {BindingGroup::FrameworkManual, kAnimationHelperClass},
    {BindingGroup::Framework, kProgressToActionClass},
    {BindingGroup::Framework, kCustomScrollViewClass},
    {BindingGroup::Framework, kCoverflowClass},
    {BindingGroup::Framework, kShaderManagerClass},
    {BindingGroup::Framework, kCustomButtonClass},
    {BindingGroup::Framework, kFixedPriorityButtonClass},
};

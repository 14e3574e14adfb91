#include "engine/lua/LuaUiBindings.h"

#include <memory>

#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaStack.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/RichText.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace engine {

using namespace engine::lua;

namespace {

// A script handler owned by a native listener: released with the last copy of the listener, unless the
// script state is already gone.
class ScriptHandler {
public:
    ScriptHandler(LuaStack* stack, int handler)
        : _stack(stack), _handler(handler), _alive(stack->lifetime()) {}
    ~ScriptHandler() {
        if (!_alive.expired()) _stack->releaseFunction(_handler);
    }
    ScriptHandler(const ScriptHandler&) = delete;
    ScriptHandler& operator=(const ScriptHandler&) = delete;

    // Calls the handler with the sender and the touch phase (0 began, 1 moved, 2 ended, 3 cancelled).
    void touched(Ref* sender, Widget::TouchEventType phase) const {
        if (_alive.expired()) return;
        _stack->pushObject(sender, "engine.Widget");
        _stack->pushInt(static_cast<int>(phase));
        _stack->executeFunctionByHandler(_handler, 2);
    }

private:
    LuaStack* _stack;
    int _handler;
    std::weak_ptr<void> _alive;
};

void addTouchEventListener(Widget* widget, lua_State* L, LuaFunction fn) {
    LuaStack* stack = LuaStack::fromState(L);
    if (stack == nullptr) return;
    auto handler = std::make_shared<ScriptHandler>(stack, fn.handler);
    widget->addTouchEventListener(
        [handler](Ref* sender, Widget::TouchEventType phase) { handler->touched(sender, phase); });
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

}  // namespace

void registerUiBindings(lua_State* L) {
    registerClasses(
        L, "lua_engine_",
        {&kWidget, &kLayout, &kImageView, &kScrollView, &kRichText, &kButton, &kText, &kLoadingBar});
}

}  // namespace engine

/*
 * Gives Lua scripts the device services: alarms, the web view, the notice pages and sharing. Most
 * entries forward straight to C++, but the web view's listener needs real lifetime work, because a
 * script function has to outlive the call that sets it. setListener wraps the function in a
 * listener object held in one static pointer, the view reports to that object, and its destructor
 * gives the function back to Lua.
 */
#include <optional>
#include <string>

#include "data/AlarmManager.h"
#include "device/NoticeHelper.h"
#include "device/ShareManager.h"
#include "device/WebView.h"
#include "engine/lua/LuaEngine.h"
#include "script/ScriptHelper.h"
#include "script/bindings/Bindings.h"

using namespace engine::lua;

namespace {

// A script function as the web view's listener: called with (url, 0) when a page completes and with
// (url, code) when it fails.
class ScriptWebViewListener : public WebViewListener {
public:
    // The listener takes over the handler: from here on its destructor is what releases it, so the
    // creator must not release it as well.
    ScriptWebViewListener(lua_State* L, int handler) : _L(L), _handler(handler) {}
    // The function goes back to the registry unless its state was closed meanwhile (the engine
    // restarted): then it is gone already.
    ~ScriptWebViewListener() override {
        engine::LuaEngine* lua = engine::LuaEngine::getInstance();
        // A handler number has meaning only in the Lua state that issued it. Releasing an old
        // number in a new state could drop an unrelated function.
        if (lua->getLuaState() == _L) lua->getLuaStack()->releaseFunction(_handler);
    }
    void onComplete(const std::string& url) override { ScriptHelper::executeFunc(_handler, url, 0); }
    // The arguments change places: C++ reports (code, url), the script gets (url, code).
    // onError(5, "page") calls the function with ("page", 5).
    void onError(int code, const std::string& url) override {
        ScriptHelper::executeFunc(_handler, url, code);
    }
    // Lends the number out for getListener; the listener still owns the function.
    int handler() const { return _handler; }

private:
    // Kept for the comparison in the destructor; calls to the script do not use it.
    lua_State* _L;
    int _handler;
};

// Owns the script's listener and is null when there is none. setListener is the one place that
// changes it, so at most one script function is held at a time.
ScriptWebViewListener* s_scriptListener = nullptr;

void setListener(WebView* view, lua_State* L, std::optional<LuaFunction> fn) {
    // The old listener is set aside and deleted last. Deleting it before the view has its
    // replacement would leave the view with a pointer to a freed object.
    ScriptWebViewListener* old = s_scriptListener;
    s_scriptListener = fn ? new ScriptWebViewListener(L, fn->handler) : nullptr;
    view->setListener(s_scriptListener);
    // This runs the destructor, which releases the old function. With no earlier listener the
    // pointer is null and delete does nothing.
    delete old;
}

LuaFunction getListener(WebView* view) {
    // The view may have been given another listener by C++ code since, so the script's function is
    // reported only while it is the one in use.
    if (s_scriptListener && view->getListener() == s_scriptListener) return {s_scriptListener->handler()};
    return {};
}

}  // namespace

// start is overloaded, so a plain member pointer would be ambiguous; pick names the signature
// wanted. start(3) takes the first form, and five arguments take the second.
extern const LuaClass kAlarmManagerClass = luaClass<AlarmManager>(
    "AlarmManager", "DBManager<AlarmItem, int>",
    {
        {"getInstance", classFn(&AlarmManager::getInstance)},
        {"init", &AlarmManager::init},
        {"start", pick<void(int32_t)>(&AlarmManager::start),
         pick<void(int32_t, const std::string&, const std::string&, int32_t, int32_t)>(&AlarmManager::start),
         doc("(id): the reminder of Alarm.xml; (id, title, body, hour, minute): one of the script's own")},
        {"cancel", &AlarmManager::cancel},
        {"clear", &AlarmManager::clear},
    });

// Both forms of show pass false as the last argument, so scripts choose only the address and the
// title. show(url) and show(url, false) make the same call.
extern const LuaClass kWebViewClass = luaClass<WebView>(
    "WebView", "engine.Ref",
    {
        {"getInstance", classFn(&WebView::getInstance)},
        {"show", [](WebView* w, const std::string& url) { w->show(url, WEBVIEW_TITLE_NOTICE, false); },
         [](WebView* w, const std::string& url, bool service) {
             w->show(url, service ? WEBVIEW_TITLE_SERVICE : WEBVIEW_TITLE_NOTICE, false);
         },
         doc("(url[, flag]): the flag true gives the customer-service title, false or none the notice "
             "title")},
        {"hide", &WebView::hide},
        {"openLink", &WebView::openLink},
        {"setBackground", &WebView::setBackground},
        {"setBounds", &WebView::setBounds, doc("not supported: logs a line")},
        {"setListener", setListener,
         doc("(function or nil): called with (url, 0) when a page completes, (url, code) when it fails")},
        {"getListener", getListener, doc("the function set by setListener, or nil")},
    });

// Everything is called on the class, so there is no instance to fetch. The script's number is cast
// to the title type as it stands, which ties scripts to the numeric order of that enum.
extern const LuaClass kNoticeHelperClass = luaClass<NoticeHelper>(
    "NoticeHelper", "",
    {
        {"init", classFn(&NoticeHelper::init)},
        {"show", classFn([](int type) { NoticeHelper::show(static_cast<WebViewTitleType>(type)); }),
         doc("(0): the notice page, (1): the customer-service page; other types show nothing")},
        {"hide", classFn(&NoticeHelper::hide)},
    });

// The two invite calls do not take the same arguments: one wants a url and an image url, the other
// a single image path, so a script cannot swap one for the other.
extern const LuaClass kShareManagerClass = luaClass<ShareManager>(
    "ShareManager", "engine.Ref",
    {
        {"getInstance", classFn(&ShareManager::getInstance)},
        {"shareToPimoraWithPhoto", &ShareManager::shareToPimoraWithPhoto},
        {"shareToTovanWithPhoto", &ShareManager::shareToTovanWithPhoto},
        {"invitePimoraFriend", &ShareManager::invitePimoraFriend,
         doc("(title, description, url, image url)")},
        {"inviteTovanFriend", &ShareManager::inviteTovanFriend, doc("(title, description, image path)")},
        {"showBBS", &ShareManager::showBBS},
    });

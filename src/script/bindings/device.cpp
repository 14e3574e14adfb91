/*
 * Opens device features to scripts: reminders, the web view, the notice board and social sharing.
 * Most entries forward to native calls, some choosing an overload or a title on the way. The one
 * piece of state is the web view's script listener: setListener wraps a Lua function, keeps the
 * wrapper in s_scriptListener and gives it to the view, and getListener returns the function while
 * the view still holds that wrapper.
 */
#include <optional>
#include <string>

#include "data/AlarmManager.h"
#include "device/NoticeHelper.h"
#include "device/ShareManager.h"
#include "device/WebView.h"
#include "engine/lua/Handler.h"
#include "script/bindings/Bindings.h"

using namespace engine::lua;

namespace {

// A script function as the web view's listener: called with (url, 0) when a page completes and with
// (url, code) when it fails. The function goes back to its state with the listener.
class ScriptWebViewListener : public WebViewListener {
public:
    ScriptWebViewListener(lua_State* L, LuaFunction fn) : _handler(L, fn) {}
    void onComplete(const std::string& url) override { _handler.call(url, 0); }
    void onError(int code, const std::string& url) override { _handler.call(url, code); }
    // Lets getListener check which state the function belongs to and read its reference.
    const Handler& handler() const { return _handler; }

private:
    Handler _handler;
};

// The wrapper of the function a script set last, or null. It is owned here: setListener deletes it
// when it is replaced, and the view only holds a pointer to it.
ScriptWebViewListener* s_scriptListener = nullptr;

void setListener(WebView* view, lua_State* L, std::optional<LuaFunction> fn) {
    ScriptWebViewListener* old = s_scriptListener;
    s_scriptListener = fn ? new ScriptWebViewListener(L, *fn) : nullptr;
    view->setListener(s_scriptListener);
    // Deleted last, once the view has the new listener or null, so that the view is not left
    // pointing at a freed object.
    delete old;
}

// Only a state's own function goes back to it.
LuaFunction getListener(WebView* view, lua_State* L) {
    // Native code may have given the view another listener since, so the view's current pointer is
    // compared with the one kept here. If they differ, the script gets an empty function.
    if (s_scriptListener && view->getListener() == s_scriptListener &&
        s_scriptListener->handler().belongsTo(L))
        return {s_scriptListener->handler().ref()};
    return {};
}

}  // namespace

// start is overloaded, so pick spells out the signature behind each of its two forms.
const LuaClass kAlarmManagerClass = luaClass<AlarmManager>(
    "AlarmManager", "DBManager<AlarmItem, int>", doc("Local reminders the device shows at a time of day."),
    {
        {"getInstance", classFn(&AlarmManager::getInstance)},
        {"init", &AlarmManager::init},
        {"start", pick<void(int32_t)>(&AlarmManager::start),
         pick<void(int32_t, const std::string&, const std::string&, int32_t, int32_t)>(&AlarmManager::start),
         doc("(id): the reminder of Alarm.xml; (id, title, body, hour, minute): one of the script's own")},
        {"cancel", &AlarmManager::cancel},
        {"clear", &AlarmManager::clear},
    });

// Both forms of show fix the native call's last argument at false, so a script chooses only the
// address and the title.
const LuaClass kWebViewClass = luaClass<WebView>(
    "WebView", "engine.Ref", doc("A web page shown over the game, with a listener for its loads."),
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
        {"setListener", setListener, callback("url: string, code: integer"),
         doc("(function or nil): called with (url, 0) when a page completes, (url, code) when it fails")},
        {"getListener", getListener, doc("the function set by setListener, or nil")},
    });

// show casts the script's number to the title type as it comes; turning away other types is left
// to NoticeHelper::show.
const LuaClass kNoticeHelperClass = luaClass<NoticeHelper>(
    "NoticeHelper", "", doc("The notice board: the server's announcements panel."),
    {
        {"init", classFn(&NoticeHelper::init)},
        {"show", classFn([](int type) { NoticeHelper::show(static_cast<WebViewTitleType>(type)); }),
         doc("(0): the notice page, (1): the customer-service page; other types show nothing")},
        {"hide", classFn(&NoticeHelper::hide)},
    });

const LuaClass kShareManagerClass = luaClass<ShareManager>(
    "ShareManager", "engine.Ref", doc("Sharing to and inviting from the platforms' social networks."),
    {
        {"getInstance", classFn(&ShareManager::getInstance)},
        {"shareToPimoraWithPhoto", &ShareManager::shareToPimoraWithPhoto},
        {"shareToTovanWithPhoto", &ShareManager::shareToTovanWithPhoto},
        {"invitePimoraFriend", &ShareManager::invitePimoraFriend,
         doc("(title, description, url, image url)")},
        {"inviteTovanFriend", &ShareManager::inviteTovanFriend, doc("(title, description, image path)")},
        {"showBBS", &ShareManager::showBBS},
    });

// AlarmManager is the one entry outside the first group, so it registers after the other three
// wherever it stands in this list.
const BindingList kDeviceBindings = {
    {BindingGroup::FrameworkManual, kWebViewClass},
    {BindingGroup::FrameworkManual, kNoticeHelperClass},
    {BindingGroup::FrameworkManual, kShareManagerClass},
    {BindingGroup::Framework, kAlarmManagerClass},
};

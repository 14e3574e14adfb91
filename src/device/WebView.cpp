/*
 * Forwards web page requests from the game to static and instance methods of the Android activity
 * over JNI. WebView's methods pack their arguments and go through callActivity, which fetches the
 * running activity for each call and keeps no reference to it. Results travel the other way,
 * through handleComplete and handleError to the listener, if one is set.
 */
#include "device/WebView.h"

#include "engine/base/Log.h"
#include "java/JavaSide.h"

namespace {

constexpr const char* kActivity = "com/kestrova/vurn/Vellumir/AppActivity";

// Calls an instance method of the running activity; nothing when the activity or the method is missing.
void callActivity(const char* method, const char* signature, const java::Args& args) {
    java::JavaSide* side = java::JavaSide::get();
    // The return type spells out the same class as kActivity, so the two must change together.
    java::ObjectRef activity = side->callStaticObjectMethod(kActivity, "getInstance",
                                                            "()Lcom/kestrova/vurn/Vellumir/AppActivity;", {});
    if (activity) side->callVoidMethod(activity, kActivity, method, signature, args);
}

}  // namespace

WebView* WebView::getInstance() {
    static WebView* instance = new WebView();
    return instance;
}

void WebView::openLink(const std::string& url) {
    callActivity("openLink", "(Ljava/lang/String;)V", {url});
}

void WebView::show(const std::string& url, int type, bool) {
    callActivity("showWebView", "(Ljava/lang/String;I)V", {url, static_cast<int32_t>(type)});
}

void WebView::hide() {
    callActivity("hideWebView", "()V", {});
}

void WebView::setBackground(const std::string& image) {
    callActivity("setWebViewBg", "(Ljava/lang/String;)V", {image});
}

void WebView::setBounds(float, float, float, float) {
    engine::log("AndroidWebView::setBounds not impl");
}

void WebView::handleComplete(const std::string& url) {
    if (_listener) _listener->onComplete(url);
}

void WebView::handleError(int code, const std::string& url) {
    if (_listener) _listener->onError(code, url);
}

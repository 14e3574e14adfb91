#pragma once

#include <string>

#include "engine/base/Ref.h"

// Told when the page finishes or fails. Nothing in the system reports to it; a Java side that can
// tell calls WebView::handleComplete and handleError.
class WebViewListener {
public:
    virtual ~WebViewListener() = default;
    virtual void onComplete(const std::string& url) = 0;
    virtual void onError(int code, const std::string& url) = 0;
};

// The page's title style, passed to the Java side unchanged.
// A fixed underlying type: any number a script passes is a value of it.
enum WebViewTitleType : int { WEBVIEW_TITLE_NOTICE = 0, WEBVIEW_TITLE_SERVICE = 1 };

// Web pages over the game, shown by the application's activity (AppActivity on the Java side).
class WebView : public engine::Ref {
public:
    static WebView* getInstance();

    ~WebView() override = default;
    virtual WebViewListener* getListener() const { return _listener; }
    // Not owned.
    virtual void setListener(WebViewListener* listener) { _listener = listener; }
    // In the device's browser.
    virtual void openLink(const std::string& url);
    // Over the game, with the title style `type`; the flag is not used.
    virtual void show(const std::string& url, int type, bool flag);
    virtual void hide();
    virtual void setBackground(const std::string& image);
    // Not supported: the page's place is the Java side's.
    virtual void setBounds(float x, float y, float width, float height);

    void handleComplete(const std::string& url);
    void handleError(int code, const std::string& url);

private:
    WebView() = default;
    WebViewListener* _listener = nullptr;
};

#pragma once

#include <string>

#include "device/WebView.h"

// The two pages the game links to: the notice page, whose address is the configuration's
// "notice_url" filled with the platform and the account platform, and the customer-service page
// ("service_url").
class NoticeHelper {
public:
    // Reads the two settings; an empty "service_url" keeps the address read before.
    static void init();
    // The notice page (0) or the service page (1); any other type shows nothing.
    static void show(WebViewTitleType type);
    static void hide() {}

    // `format` with its "%s" filled by `first` and then `second` ("%%" is one percent sign), at most
    // 1023 bytes, cut after a whole UTF-8 character. Any other conversion, or a third "%s", refuses the
    // format: empty, logged.
    static std::string fillNoticeUrl(const std::string& format, const std::string& first,
                                     const std::string& second);

private:
    static std::string s_noticeUrlFormat;
    static std::string s_serviceUrl;
};

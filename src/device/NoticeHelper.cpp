#include "device/NoticeHelper.h"

#include "core/Constants.h"
#include "data/Player.h"
#include "data/SystemManager.h"
#include "engine/base/Log.h"

std::string NoticeHelper::s_noticeUrlFormat;
std::string NoticeHelper::s_serviceUrl;

namespace {

// The address buffer of the phone build: 1024 bytes with the terminating zero.
constexpr size_t kMaxUrl = 1023;

}  // namespace

std::string NoticeHelper::fillNoticeUrl(const std::string& format, const std::string& first,
                                        const std::string& second) {
    // The format comes from the configuration, which a downloaded update may replace: it is filled
    // here, never handed to printf.
    const std::string* texts[] = {&first, &second};
    size_t used = 0;
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        if (next == '%') {
            out += '%';
        } else if (next == 's' && used < 2) {
            out += *texts[used++];
        } else {
            engine::log("NoticeHelper: refused the notice_url format");
            return "";
        }
        ++i;
    }
    if (out.size() > kMaxUrl) {
        // Not inside a character: back over the continuation bytes of the one the limit cuts.
        size_t end = kMaxUrl;
        for (int k = 0; k < 3 && end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80; ++k) --end;
        if ((static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) end = kMaxUrl;  // not UTF-8 here anyway
        out.resize(end);
    }
    return out;
}

void NoticeHelper::init() {
    SystemManager* config = SystemManager::getInstance();
    s_noticeUrlFormat = config->getConfig("notice_url");
    std::string service = config->getConfig("service_url");
    if (!service.empty()) s_serviceUrl = service;
}

void NoticeHelper::show(WebViewTitleType type) {
    init();
    if (type == WEBVIEW_TITLE_NOTICE) {
        const char* account = Player::getInstance()->getLoginType() == LOGIN_TYPE_TOVAN ? "tovan" : "pimora";
        WebView::getInstance()->show(fillNoticeUrl(s_noticeUrlFormat, "android", account),
                                     WEBVIEW_TITLE_NOTICE, false);
    } else if (type == WEBVIEW_TITLE_SERVICE) {
        WebView::getInstance()->show(s_serviceUrl, WEBVIEW_TITLE_SERVICE, false);
    }
}

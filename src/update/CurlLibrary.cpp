#include "update/CurlLibrary.h"

#include <cstdio>
#include <mutex>

#include "engine/base/LazyLibrary.h"
#include "engine/base/Log.h"
#include "update/UpdateWorkers.h"

namespace {
constexpr long kLowSpeedLimit = 1;  // bytes per second
constexpr long kLowSpeedTime = 5;   // seconds
constexpr long kMaxRedirects = 10;
constexpr const char* kLibraryName = "libcurl.so.4";

CURL* noHandle() {
    return nullptr;
}
CURLcode notLoaded(CURL*, CURLoption, ...) {
    return CURLE_FAILED_INIT;
}
CURLcode notPerformed(CURL*) {
    return CURLE_FAILED_INIT;
}
CURLcode noInfo(CURL*, CURLINFO, ...) {
    return CURLE_FAILED_INIT;
}
void nothing(CURL*) {}
curl_version_info_data* noVersion(CURLversion) {
    static curl_version_info_data info{};
    info.version = "none";
    return &info;
}

CurlLibrary load() {
    const CurlLibrary unavailable{noHandle, notLoaded, notPerformed, noInfo, nothing, nothing, noVersion};
    // Never closed: handles and libcurl's global state live until the process ends.
    static engine::LazyLibrary lib(kLibraryName);
    CurlLibrary c{};
    CURLcode (*globalInit)(long) = nullptr;
    if (!lib.bind({{"curl_global_init", &globalInit},
                   {"curl_easy_init", &c.easy_init},
                   {"curl_easy_setopt", &c.easy_setopt},
                   {"curl_easy_perform", &c.easy_perform},
                   {"curl_easy_getinfo", &c.easy_getinfo},
                   {"curl_easy_reset", &c.easy_reset},
                   {"curl_easy_cleanup", &c.easy_cleanup},
                   {"curl_version_info", &c.version_info}}))
        return unavailable;
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        engine::log("cannot load %s: its global set-up failed", kLibraryName);
        return unavailable;
    }
    return c;
}

// libcurl calls it about once a second while it waits, the connection phase included.
int abortWhenStopping(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return UpdateWorkers::transfersMustStop() ? 1 : 0;
}

}  // namespace

const CurlLibrary& libcurl() {
    static const CurlLibrary lib = load();
    return lib;
}

void preloadLibcurl() {
    static std::once_flag started;
    std::call_once(started, [] { UpdateWorkers::start([] { libcurl(); }); });
}

void applyTransferOptions(CURL* curl, const std::string& url, bool followRedirects, long connectTimeoutMs) {
    libcurl().easy_setopt(curl, CURLOPT_URL, url.c_str());
    libcurl().easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    libcurl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    libcurl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    libcurl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    libcurl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortWhenStopping);
    libcurl().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
    libcurl().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedTime);
    libcurl().easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    libcurl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    libcurl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    libcurl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    if (followRedirects) libcurl().easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
}

size_t writeToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

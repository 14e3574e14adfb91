/*
 * Sets up libcurl once for the process, gives a transfer handle its common options, and opens
 * files that receive raw bytes.
 */
#include "update/CurlSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace {
constexpr long kLowSpeedLimit = 1;  // bytes per second
constexpr long kLowSpeedTime = 5;   // seconds
constexpr long kMaxRedirects = 10;
}  // namespace

void initCurlOnce() {
    // Concurrent first callers wait here until the global setup has finished, so none goes on with
    // libcurl half initialised.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void applyTransferOptions(CURL* curl, const std::string& url, bool followRedirects) {
    // libcurl copies the string, so url need not outlive this call.
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedTime);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    if (followRedirects) curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
}

FILE* openForWrite(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, "wb");
    // fdopen takes over the descriptor only on success; without this close a failure would leak
    // it.
    if (f == nullptr) ::close(fd);
    return f;
}

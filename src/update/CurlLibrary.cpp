/*
 * Opens libcurl at run time and hands out its easy interface as a table of function pointers
 * through libcurl(). An ordinary run gets the library's own functions, or stubs that fail when it
 * cannot be loaded. When a trace door exists, the table holds wrappers instead, which keep one
 * Traced per handle: a recording passes calls on to libcurl and reports each answer to the door,
 * while a replay feeds recorded answers to the caller's callbacks. applyTransferOptions sets the
 * common options on a handle and must run before its perform; writeToFile is a body callback for a
 * FILE.
 */
#include "update/CurlLibrary.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "engine/base/LazyLibrary.h"
#include "engine/base/Log.h"
#include "engine/base/TraceDoor.h"
#include "update/UpdateWorkers.h"

namespace {
constexpr long kLowSpeedLimit = 1;  // bytes per second
constexpr long kLowSpeedTime = 5;   // seconds
constexpr long kMaxRedirects = 10;
constexpr const char* kLibraryName = "libcurl.so.4";

// The stubs stand in for the whole table, so callers need no check for a missing library: they get
// a null handle, and a transfer tried anyway returns CURLE_FAILED_INIT.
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
// Not null, so that a caller can read the version text without a check; the other fields stay
// zero.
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
    // One missing symbol gives up the whole library. Returning the stub table rather than the
    // half-filled c keeps a null function pointer from reaching a caller.
    if (!lib.bind({{"curl_global_init", &globalInit},
                   {"curl_easy_init", &c.easy_init},
                   {"curl_easy_setopt", &c.easy_setopt},
                   {"curl_easy_perform", &c.easy_perform},
                   {"curl_easy_getinfo", &c.easy_getinfo},
                   {"curl_easy_reset", &c.easy_reset},
                   {"curl_easy_cleanup", &c.easy_cleanup},
                   {"curl_version_info", &c.version_info}}))
        return unavailable;
    // Has to succeed before any handle is made. It runs once, because load() is called only from
    // the initialisation of the static in real().
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        engine::log("cannot load %s: its global set-up failed", kLibraryName);
        return unavailable;
    }
    return c;
}

// libcurl calls it about once a second while it waits, the connection phase included.
int abortWhenStopping(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Non-zero makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    return UpdateWorkers::transfersMustStop() ? 1 : 0;
}

// A recorded or replayed run's transfers: every handle's options are seen on their way; a recording
// tees the body and notes the answer, a replay answers from the trace without a socket.
struct Traced {
    std::string url;
    // The caller's own callbacks and their data. libcurl is given the tees instead, with this
    // struct as their data, and they call on to these.
    curl_write_callback write = nullptr;
    void* writeData = nullptr;
    curl_xferinfo_callback xfer = nullptr;
    void* xferData = nullptr;
    engine::TraceDoor::HttpAnswer answer;  // the last perform's
};

std::mutex g_tracedMutex;
// Keyed by handle. The lock guards only the map: references to an entry are used after it is
// released, and libcurl holds the entry's address, so an entry must stay where it is until
// forget().
std::map<CURL*, std::unique_ptr<Traced>> g_traced;

Traced& traced(CURL* curl) {
    std::lock_guard<std::mutex> lock(g_tracedMutex);
    auto& entry = g_traced[curl];
    if (!entry) entry = std::make_unique<Traced>();
    return *entry;
}

void forget(CURL* curl) {
    std::lock_guard<std::mutex> lock(g_tracedMutex);
    g_traced.erase(curl);
}

const CurlLibrary& real() {
    static const CurlLibrary lib = load();
    return lib;
}

// Settled at the first transfer, as the table is: a handle lives as it was made, also after the run's
// door is gone (a helper's last cleanup at exit).
bool replaying() {
    static const bool replay = [] {
        const engine::TraceDoor* door = engine::traceDoor();
        return door && door->replaying();
    }();
    return replay;
}

size_t teeBody(char* data, size_t size, size_t count, void* handle) {
    Traced& t = *static_cast<Traced*>(handle);
    const size_t n = t.write ? t.write(data, size, count, t.writeData) : size * count;
    // Only bytes the caller accepted are recorded; any other count makes libcurl stop the
    // transfer.
    if (n == size * count) t.answer.body.insert(t.answer.body.end(), data, data + n);
    return n;
}

int teeProgress(void* handle, curl_off_t total, curl_off_t now, curl_off_t ulTotal, curl_off_t ulNow) {
    Traced& t = *static_cast<Traced*>(handle);
    auto& progress = t.answer.progress;
    // libcurl repeats its report while nothing moves, so a pair equal to the last one is dropped:
    // (100, 0), (100, 0), (100, 40) is stored as two steps. The frame noted with a step tells the
    // replay when to deliver it.
    if (progress.empty() || progress.back().total != total || progress.back().now != now) {
        const engine::TraceDoor* door = engine::traceDoor();
        progress.push_back({total, now, door ? door->currentFrame() : 0});
    }
    return t.xfer ? t.xfer(t.xferData, total, now, ulTotal, ulNow) : 0;
}

CURL* tracedInit() {
    if (!replaying()) return real().easy_init();
    // A handle of its own: nothing of libcurl is loaded or reached in a replay.
    auto* handle = reinterpret_cast<CURL*>(new char);
    traced(handle);
    return handle;
}

// libcurl's own signatures name the option's enum before the variable arguments; the enum is int-sized
// on every ABI the system builds for, which clang cannot see.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif
// The type given to va_arg must match what the caller passed, and libcurl encodes it in the
// option's number: below 10000 a long, from 10000 a pointer, from 20000 a function, from 30000 a
// curl_off_t, from 40000 a blob pointer. CURLOPT_NOSIGNAL, 99, is thus read as a long. The options
// that need a tee or are remembered are picked out before these ranges.
CURLcode tracedSetopt(CURL* curl, CURLoption option, ...) {
    va_list args;
    va_start(args, option);
    Traced& t = traced(curl);
    const bool replay = replaying();
    CURLcode rc = CURLE_OK;
    if (option == CURLOPT_URL) {
        const char* url = va_arg(args, const char*);
        t.url = url ? url : "";
        if (!replay) rc = real().easy_setopt(curl, option, url);
    } else if (option == CURLOPT_WRITEFUNCTION) {
        t.write = va_arg(args, curl_write_callback);
        if (!replay) rc = real().easy_setopt(curl, option, teeBody);
        // teeBody casts its data to Traced, so the pointer is set together with the function, even
        // if the caller sets no data of its own. The progress pair below works the same way.
        if (!replay) real().easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    } else if (option == CURLOPT_WRITEDATA) {
        t.writeData = va_arg(args, void*);
        if (!replay) rc = real().easy_setopt(curl, option, &t);
    } else if (option == CURLOPT_XFERINFOFUNCTION) {
        t.xfer = va_arg(args, curl_xferinfo_callback);
        if (!replay) rc = real().easy_setopt(curl, option, teeProgress);
        if (!replay) real().easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    } else if (option == CURLOPT_XFERINFODATA) {
        t.xferData = va_arg(args, void*);
        if (!replay) rc = real().easy_setopt(curl, option, &t);
    } else if (option < CURLOPTTYPE_OBJECTPOINT) {
        const long value = va_arg(args, long);
        if (!replay) rc = real().easy_setopt(curl, option, value);
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT || option >= CURLOPTTYPE_BLOB) {
        void* value = va_arg(args, void*);
        if (!replay) rc = real().easy_setopt(curl, option, value);
    } else if (option < CURLOPTTYPE_OFF_T) {
        void (*value)() = va_arg(args, void (*)());
        if (!replay) rc = real().easy_setopt(curl, option, value);
    } else {
        const curl_off_t value = va_arg(args, curl_off_t);
        if (!replay) rc = real().easy_setopt(curl, option, value);
    }
    va_end(args);
    return rc;
}

CURLcode tracedPerform(CURL* curl) {
    Traced& t = traced(curl);
    engine::TraceDoor* door = engine::traceDoor();
    if (replaying()) {
        t.answer = {};
        // The answer is looked up by URL. Without one, the caller sees an ordinary connection
        // failure, and the answer cleared above keeps the previous transfer's status from showing
        // through.
        if (!door || !door->nextHttpAnswer(t.url, t.answer)) {
            engine::log("replay: the trace holds no answer for %s", t.url.c_str());
            return CURLE_COULDNT_CONNECT;
        }
        // The body as it came, cut where libcurl reported progress.
        size_t written = 0;
        auto writeUpTo = [&](size_t end) {
            // Passes on the part of the body between what is written and end. With a body of 100
            // bytes and steps at 0, 40 and 100, the caller gets nothing, then 40 bytes, then 60. A
            // step past the body's end is clipped, and one that goes back writes nothing.
            end = std::min(end, t.answer.body.size());
            if (end <= written || !t.write) return true;
            const size_t n = end - written;
            if (t.write(reinterpret_cast<char*>(t.answer.body.data() + written), 1, n, t.writeData) != n) return false;
            written = end;
            return true;
        };
        // Each step when the main thread has come to its frame, as the transfer went then.
        for (const auto& step : t.answer.progress) {
            door->waitForFrame(step.frame);
            if (!writeUpTo(static_cast<size_t>(std::max<int64_t>(step.now, 0)))) return CURLE_WRITE_ERROR;
            if (t.xfer && t.xfer(t.xferData, step.total, step.now, 0, 0) != 0) return CURLE_ABORTED_BY_CALLBACK;
        }
        // Bytes that arrived after the last progress report, or the whole body if there was none.
        if (!writeUpTo(t.answer.body.size())) return CURLE_WRITE_ERROR;
        return static_cast<CURLcode>(t.answer.result);
    }
    // Cleared before the transfer, since the tees append to body and progress while easy_perform
    // runs.
    t.answer = {};
    t.answer.url = t.url;
    const CURLcode rc = real().easy_perform(curl);
    t.answer.result = rc;
    real().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.answer.status);
    curl_off_t length = -1;
    if (real().easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) t.answer.contentLength = length;
    char* location = nullptr;
    // Copied, because the string belongs to the handle and does not outlive it.
    if (real().easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) t.answer.location = location;
    if (door) door->httpAnswered(t.answer);
    return rc;
}

CURLcode tracedGetinfo(CURL* curl, CURLINFO info, ...) {
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    // Every info is returned through one pointer, so it can be passed on untyped. A replay knows
    // just the three values below and leaves the output untouched for others.
    if (!replaying()) return real().easy_getinfo(curl, info, out);
    const Traced& t = traced(curl);
    switch (info) {
        case CURLINFO_RESPONSE_CODE:
            *static_cast<long*>(out) = t.answer.status;
            return CURLE_OK;
        case CURLINFO_CONTENT_LENGTH_DOWNLOAD_T:
            *static_cast<curl_off_t*>(out) = t.answer.contentLength;
            return CURLE_OK;
        case CURLINFO_REDIRECT_URL:
            *static_cast<const char**>(out) = t.answer.location.empty() ? nullptr : t.answer.location.c_str();
            return CURLE_OK;
        default:
            return CURLE_UNKNOWN_OPTION;
    }
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

void tracedReset(CURL* curl) {
    {
        std::lock_guard<std::mutex> lock(g_tracedMutex);
        // Emptied in place rather than erased, so references and pointers to the entry stay valid.
        if (auto it = g_traced.find(curl); it != g_traced.end()) *it->second = Traced{};
    }
    if (!replaying()) real().easy_reset(curl);
}

void tracedCleanup(CURL* curl) {
    if (!curl) return;
    // Before the handle is freed: its address may be given to a new handle on another thread at
    // once, and a later erase would remove that handle's entry.
    forget(curl);
    if (replaying())
        delete reinterpret_cast<char*>(curl);
    else
        real().easy_cleanup(curl);
}

curl_version_info_data* tracedVersion(CURLversion age) {
    return real().version_info(age);
}

}  // namespace

const CurlLibrary& libcurl() {
    // Whether a run records or replays is settled before its first transfer.
    static const CurlLibrary traced{tracedInit,  tracedSetopt,  tracedPerform, tracedGetinfo,
                                    tracedReset, tracedCleanup, tracedVersion};
    static const bool tracing = engine::traceDoor() != nullptr;
    return tracing ? traced : real();
}

void preloadLibcurl() {
    static std::once_flag started;
    // Loading may take a while, so a worker does it. A transfer that needs the library meanwhile
    // waits for the static's initialisation to finish instead of loading it again.
    std::call_once(started, [] { UpdateWorkers::start([] { libcurl(); }); });
}

void applyTransferOptions(CURL* curl, const std::string& url, bool followRedirects, long connectTimeoutMs) {
    libcurl().easy_setopt(curl, CURLOPT_URL, url.c_str());
    libcurl().easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for its timeouts, which does not go together with transfers
    // on several threads.
    libcurl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    libcurl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    // Progress is off by default, and abortWhenStopping would then not be called.
    libcurl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    libcurl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortWhenStopping);
    // Ends a transfer that stays below 1 byte per second for 5 seconds. No limit is set on the
    // total time, so a slow download that keeps moving may go on.
    libcurl().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
    libcurl().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedTime);
    // A status of 400 or more becomes an error result, so an error page is not taken for the
    // requested content.
    libcurl().easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    libcurl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    libcurl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // When redirects are not followed, a 3xx answer still counts as success; the caller has to
    // look at the response code and CURLINFO_REDIRECT_URL.
    libcurl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    if (followRedirects) libcurl().easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
}

// fwrite counts items and libcurl expects bytes, hence the factor. If the disk takes 1000 of 4096
// bytes, the result 1000 differs from what was offered and libcurl stops with CURLE_WRITE_ERROR.
size_t writeToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

#include "update/HttpHelper.h"

#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/TraceDoor.h"
#include "engine/io/FileUtils.h"
#include "update/CurlLibrary.h"
#include "update/FileHelpers.h"
#include "update/UpdateWorkers.h"

namespace {

constexpr int kHandOverDownloads = 0;
// Read and written without a lock, so getInstance(), purge() and stopForExit() belong on the main
// thread, where isLive() runs too.
HttpHelper* s_instance = nullptr;
// Starts at 1, so the 0 that purge() stores in s_liveGeneration matches no helper.
std::atomic<uint64_t> s_nextGeneration{1};
uint64_t s_liveGeneration = 0;  // main thread
std::atomic<int> g_lastPercent{0};

int xferInfo(void* ptr, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    return HttpHelper::httpProgressFunc(ptr, static_cast<double>(dlTotal), static_cast<double>(dlNow),
                                        static_cast<double>(ulTotal), static_cast<double>(ulNow));
}

// The system's long is 32 bits; sizes beyond it saturate.
int32_t toLong(double v) {
    // The bounds are tested before the cast because converting a double outside the int32_t range
    // is undefined. 3000000000.0 becomes 2147483647, and a negative value becomes 0.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= 0) return 0;
    return static_cast<int32_t>(v);
}

// A std::function is copied (each report runs on a copy): its copies share the script function, which
// goes back to its state with the last of them.
std::shared_ptr<engine::lua::Handler> shared(engine::lua::Handler handler) {
    if (!handler) return nullptr;
    return std::make_shared<engine::lua::Handler>(std::move(handler));
}

}  // namespace

HttpHelper* HttpHelper::getInstance() {
    if (s_instance == nullptr) {
        s_instance = new HttpHelper();
        s_liveGeneration = s_instance->_generation;
    }
    return s_instance;
}

void HttpHelper::purge() {
    if (s_instance == nullptr) return;
    // The worker is joined while the helper is still whole, since it uses the members. The
    // destructor calls clear() again, which then finds no thread to join.
    s_instance->clear();
    HttpHelper* old = s_instance;
    s_instance = nullptr;
    s_liveGeneration = 0;
    old->release();
}

void HttpHelper::stopForExit() {
    if (s_instance) s_instance->clear();
}

bool HttpHelper::isTransferring() {
    if (s_instance == nullptr) return false;
    std::lock_guard<std::mutex> lock(s_instance->_queueMutex);
    return s_instance->_transferring || !s_instance->_queue.empty();
}

HttpHelper::HttpHelper() : _generation(s_nextGeneration.fetch_add(1)) {}

HttpHelper::~HttpHelper() {
    clear();
}

bool HttpHelper::isLive(HttpHelper* helper, uint64_t generation) {
    // The address alone is not enough: a new helper may be allocated where the old one was. The
    // generation tells them apart, so a late report of the old helper does not reach the handlers
    // of the new one.
    return !UpdateWorkers::isStopping() && s_instance == helper && s_liveGeneration == generation;
}

void HttpHelper::onMainThread(std::function<void(HttpHelper*)> fn) {
    engine::handOver(kHandOverDownloads, [self = this, generation = _generation, fn = std::move(fn)] {
        if (isLive(self, generation)) fn(self);
    });
}

void HttpHelper::init(CompleteHandler onComplete, ErrorHandler onError, ProgressHandler onProgress) {
    _onComplete = std::move(onComplete);
    _onError = std::move(onError);
    _onProgress = std::move(onProgress);
}

void HttpHelper::init(engine::lua::Handler onComplete, engine::lua::Handler onError,
                      engine::lua::Handler onProgress) {
    CompleteHandler complete;
    ErrorHandler error;
    ProgressHandler progress;
    if (auto fn = shared(std::move(onComplete)))
        complete = [fn](const std::string& key, const std::string& path) { fn->call(key, path); };
    if (auto fn = shared(std::move(onError)))
        error = [fn](const std::string& key, int code) { fn->call(key, code); };
    if (auto fn = shared(std::move(onProgress)))
        progress = [fn](const std::string& key, double, int32_t now, int32_t total) { fn->call(key, now, total); };
    init(std::move(complete), std::move(error), std::move(progress));
}

void HttpHelper::download(const std::string& url, const std::string& file, const std::string& key) {
    if (url.empty()) {
        // Reported through the main-thread queue like the other errors, so the handler does not
        // run inside this call.
        handleError(key, -1);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _queue.push_back({url, file, key});
    }
    // True at the first request and again after clear(), which joins the thread. _running must be
    // set before the thread starts, because _run() leaves at once when it reads false.
    if (!_worker.joinable()) {
        _running.store(true);
        _worker = std::thread(&HttpHelper::_run, this);
    }
    _wakeUp.notify_one();
}

void HttpHelper::clear() {
    {
        // The lock is needed although the flag is atomic. The worker tests _running and begins to
        // wait under the same mutex; without it the notification could fall between the two and
        // join() would wait forever.
        std::lock_guard<std::mutex> lock(_queueMutex);
        _running.store(false);
    }
    _wakeUp.notify_all();
    // Must not run on the worker itself, since a thread cannot join itself.
    if (_worker.joinable()) _worker.join();
    std::lock_guard<std::mutex> lock(_queueMutex);
    _queue.clear();
}

void HttpHelper::_run() {
    while (_running.load()) {
        _HttpTask task;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            if (_queue.empty()) {
                if (_running.load()) _wakeUp.wait(lock);
                continue;
            }
            task = _queue.front();
            _queue.pop_front();
            _currentTask = task;
            _transferring = true;
        }
        _download(task.url, task.file, task.key);
        std::lock_guard<std::mutex> lock(_queueMutex);
        _transferring = false;
    }
}

int HttpHelper::_download(const std::string& url, const std::string& file, const std::string& key) {
    const std::string path = engine::FileUtils::getInstance()->getCachePath() + file;
    if (leavesFolder(file)) {
        handleError(key, 0);
        engine::log("can not create file %s", path.c_str());
        return 0;
    }
    // A run killed mid-transfer left its bytes under the partial name; they are never taken for the file.
    std::remove(partialPath(path).c_str());
    if (engine::FileUtils::getInstance()->isFileExist(path)) {
        handleComplete(key, path);
        return 0;
    }
    FILE* out = openForWrite(partialPath(path));
    if (out == nullptr) {
        handleError(key, 0);
        engine::log("can not create file %s", path.c_str());
        return 0;
    }
    CURL* curl = libcurl().easy_init();
    _curl = curl;
    CURLcode rc = CURLE_FAILED_INIT;
    if (curl) {
        applyTransferOptions(curl, url, true);
        libcurl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
        libcurl().easy_setopt(curl, CURLOPT_WRITEDATA, out);
        libcurl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        libcurl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, xferInfo);
        libcurl().easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        rc = libcurl().easy_perform(curl);
    }
    if (curl) libcurl().easy_cleanup(curl);
    _curl = nullptr;
    if (!_running.load()) {
        // Purged or exiting: the request ends unreported, whatever became of the transfer.
        discardPartial(out, path);
        return 0;
    }
    if (rc != CURLE_OK) discardPartial(out, path);
    if (rc != CURLE_OK || !putInPlace(out, path)) {
        handleError(key, 1);
        engine::log("error when download file %s", url.c_str());
        return 0;
    }
    engine::log("succeed downloading file %s", url.c_str());
    handleComplete(key, path);
    return 1;
}

void HttpHelper::handleComplete(const std::string& key, const std::string& path) {
    // Each call runs on a copy of the handler: a handler may purge the helper that holds it.
    onMainThread([key, path](HttpHelper* h) {
        // The file may lie below a search path (a cache folder that is also the writable one), where
        // the engine may remember it as missing.
        engine::FileUtils::getInstance()->purgeCachedEntries();
        if (CompleteHandler handler = h->_onComplete) handler(key, path);
    });
}

void HttpHelper::handleError(const std::string& key, int code) {
    onMainThread([key, code](HttpHelper* h) {
        if (ErrorHandler handler = h->_onError) handler(key, code);
    });
}

void HttpHelper::handleProgress(const std::string& key, double percent, int32_t now, int32_t total) {
    onMainThread([key, percent, now, total](HttpHelper* h) {
        if (ProgressHandler handler = h->_onProgress) handler(key, percent, now, total);
    });
}

int HttpHelper::httpProgressFunc(void* ptr, double totalToDownload, double nowDownloaded, double, double) {
    auto* helper = static_cast<HttpHelper*>(ptr);
    // The helper is being cleared (purge, exit): its running transfer is aborted.
    if (UpdateWorkers::transfersMustStop() || !helper->_running.load()) return 1;
    if (totalToDownload == 0) return 0;
    const int percent = static_cast<int>(nowDownloaded / totalToDownload * 100);
    if (percent == g_lastPercent.load()) return 0;
    g_lastPercent.store(percent);
    const int32_t now = toLong(nowDownloaded);
    const int32_t total = toLong(totalToDownload);
    // The key is the transfer's own: by the time the step runs the worker may serve the next request.
    std::string key;
    {
        std::lock_guard<std::mutex> lock(helper->_queueMutex);
        key = helper->_currentTask.key;
    }
    // The handler is called by this step itself: a second hop through handleProgress would let the
    // report arrive after the transfer's final one, queued behind it.
    helper->onMainThread([key, now, total](HttpHelper* h) {
        if (ProgressHandler handler = h->_onProgress) handler(key, g_lastPercent.load(), now, total);
    });
    return 0;
}

#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/base/Ref.h"
#include "engine/lua/Handler.h"

struct _HttpTask {
    std::string url;
    std::string file;  // relative to the cache directory
    std::string key;   // the caller's tag, passed back in every report
};

// Downloads files into the cache directory, one at a time and in order, on one worker thread. A file
// already in the cache is not fetched again, so a file appears under its name only once complete (it
// is written under partialPath() until then). Reports reach the handlers on the main thread.
// Error codes: -1 empty URL (nothing queued), 0 the cache file cannot be created (or the name leaves
// the cache directory), 1 the transfer failed.
class HttpHelper : public engine::Ref {
public:
    using CompleteHandler = std::function<void(const std::string& key, const std::string& path)>;
    using ErrorHandler = std::function<void(const std::string& key, int code)>;
    using ProgressHandler =
        std::function<void(const std::string& key, double percent, int32_t now, int32_t total)>;

    static HttpHelper* getInstance();
    // Stops the worker (clear()), then destroys the helper; the next getInstance() makes a new one, no
    // handlers. Nothing of the old helper's requests is reported after.
    static void purge();
    // The exit step: aborts the running transfer and joins the worker (nothing is reported after).
    static void stopForExit();
    // A download is queued or in progress (a host pacing its frames asks).
    static bool isTransferring();

    void init(CompleteHandler onComplete, ErrorHandler onError, ProgressHandler onProgress);
    // Script functions; one that holds nothing clears that handler. Each goes back to its state when
    // the handler holding it is replaced or the helper goes.
    void init(engine::lua::Handler onComplete, engine::lua::Handler onError, engine::lua::Handler onProgress);

    void download(const std::string& url, const std::string& file, const std::string& key);
    void download(const std::string& url, const std::string& file) { download(url, file, file); }

    // Stops the worker and empties the queue. A transfer in progress is aborted: its request ends with
    // no report and its partial file removed.
    void clear();

    void handleComplete(const std::string& key, const std::string& path);
    void handleError(const std::string& key, int code);
    void handleProgress(const std::string& key, double percent, int32_t now, int32_t total);

    static int httpProgressFunc(void* ptr, double totalToDownload, double nowDownloaded, double totalToUpload,
                                double nowUploaded);

    ~HttpHelper() override;

private:
    HttpHelper();
    void _run();
    int _download(const std::string& url, const std::string& file, const std::string& key);
    // Queues `fn` for the main thread; it runs only while this helper is still the live one.
    void onMainThread(std::function<void(HttpHelper*)> fn);
    static bool isLive(HttpHelper* helper, uint64_t generation);

    std::deque<_HttpTask> _queue;
    std::mutex _queueMutex;
    _HttpTask _currentTask;      // guarded by _queueMutex
    bool _transferring = false;  // guarded by _queueMutex: _currentTask is being fetched
    std::condition_variable _wakeUp;
    std::atomic<bool> _running{false};
    std::thread _worker;
    void* _curl = nullptr;
    CompleteHandler _onComplete;
    ErrorHandler _onError;
    ProgressHandler _onProgress;
    const uint64_t _generation;
};

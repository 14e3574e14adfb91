/*
 * Keeps a list of worker threads, each with a flag that its thread sets once its body has
 * returned. Starting a worker first joins those whose flag is set; stopping takes the whole list
 * out and joins it. Two atomic flags, one for an abort and one for the exit, are what transfers
 * ask about, and a mutex guards the list.
 */
#include "update/UpdateWorkers.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "update/HttpHelper.h"

namespace {

struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

std::atomic<bool> g_stopping{false};
std::atomic<bool> g_aborted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
std::mutex g_mutex;
// Never destroyed: a process that ends without the exit step must not abort on a joinable thread.
std::vector<Worker>& g_workers = *new std::vector<Worker>();

std::vector<Worker> takeAll() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::exchange(g_workers, {});
}

// The list is emptied under the lock but joined without it, so a worker that calls
// anyTransferRunning() meanwhile cannot deadlock with the join. Not for use on a worker, which
// would join itself.
void joinAll() {
    for (Worker& w : takeAll())
        if (w.thread.joinable()) w.thread.join();
}

}  // namespace

void UpdateWorkers::start(std::function<void()> body) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_workers.begin(); it != g_workers.end();) {
        if (it->done->load()) {
            // Setting the flag is the thread's last step, so this join is short although the lock
            // is held.
            it->thread.join();
            it = g_workers.erase(it);
        } else {
            ++it;
        }
    }
    g_workers.push_back({std::thread([body = std::move(body), done] {
                             body();
                             done->store(true);
                         }),
                         done});
}

bool UpdateWorkers::isStopping() {
    return g_stopping.load();
}

bool UpdateWorkers::anyTransferRunning() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const Worker& w : g_workers)
            if (!w.done->load()) return true;
    }
    return HttpHelper::isTransferring();
}

void UpdateWorkers::abortTransfers() {
    g_aborted.store(true);
}

bool UpdateWorkers::transfersMustStop() {
    return g_aborted.load() || g_stopping.load();
}

void UpdateWorkers::stopAll() {
    g_stopping.store(true);
    joinAll();
}

void UpdateWorkers::reset() {
    // Joined before the flags are cleared, so a worker still running keeps seeing the stop.
    joinAll();
    g_stopping.store(false);
    g_aborted.store(false);
}

void stopUpdatesForExit() {
    UpdateWorkers::stopAll();
    HttpHelper::stopForExit();
}

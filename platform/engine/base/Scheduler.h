#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

using SchedulerFunc = std::function<void(float)>;

// Timed callbacks keyed by (target, key). Callbacks may schedule and unschedule anything, themselves
// included, while the scheduler runs: a removed callback never fires again, one added fires from the
// next update on.
class Scheduler : public Ref {
public:
    static constexpr unsigned REPEAT_FOREVER = UINT32_MAX - 1;

    Scheduler();
    ~Scheduler() override;
    // Director::getInstance()->getScheduler().
    static Scheduler* getInstance();

    // interval 0: every update; otherwise when at least `interval` seconds have passed (the callback gets
    // the time since it last fired). Scheduling an existing (target, key) replaces it.
    void schedule(SchedulerFunc cb, void* target, float interval, bool paused, const std::string& key);
    // Fires repeat + 1 times (REPEAT_FOREVER: endless), the first time after `delay` seconds.
    void schedule(SchedulerFunc cb, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    // System callbacks (the action manager) survive unscheduleAll().
    void scheduleSystem(SchedulerFunc cb, void* target, const std::string& key);

    void unschedule(const std::string& key, void* target);
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();  // everything but system callbacks
    bool isScheduled(const std::string& key, void* target) const;

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }

    // One frame: callbacks in scheduling order, then the main-thread queue, then the UI-thread queue.
    void update(float dt);

    // Thread-safe. Runs `fn` on the main thread during the next update; functions queued while a queue
    // is being drained wait for the update after.
    void performFunctionInMainThread(std::function<void()> fn);
    // The Android UI thread's queue; on the desktop it is drained on the main thread too.
    void performFunctionInUIThread(std::function<void()> fn);
    // Drops queued functions and every callback, system ones included (Director::reset).
    void removeAllFunctionsAndCallbacks();

private:
    struct Entry;
    std::shared_ptr<Entry> find(const std::string& key, void* target) const;
    void add(std::shared_ptr<Entry> entry);
    static void drain(std::mutex& m, std::vector<std::function<void()>>& queue);

    std::vector<std::shared_ptr<Entry>> _entries;
    std::vector<std::shared_ptr<Entry>> _updating;  // update's copy of _entries, kept for its buffer
    std::unordered_set<void*> _pausedTargets;
    float _timeScale = 1.f;
    std::mutex _mainMutex;
    std::vector<std::function<void()>> _mainQueue;
    std::mutex _uiMutex;
    std::vector<std::function<void()>> _uiQueue;
};

}  // namespace engine

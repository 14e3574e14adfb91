/*
 * Keeps a list of timed callbacks and runs the due ones from update(), then drains two queues of
 * functions posted from other threads. Removal during normal use only sets a flag on the entry;
 * update() walks a copy of the list, skips flagged entries and erases them after the loop, which
 * is what lets callbacks change the schedule freely. The entries and paused targets have no lock,
 * so they belong to the thread that calls update(); only the queues are guarded by mutexes.
 */
#include "engine/base/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Director.h"

namespace engine {

struct Scheduler::Entry {
    SchedulerFunc callback;
    void* target = nullptr;
    std::string key;
    double interval = 0;
    double delay = 0;
    unsigned repeat = REPEAT_FOREVER;  // further firings after the first
    unsigned fired = 0;
    // Seconds gathered since the last firing, plus any remainder carried over from it; before the
    // first firing it counts towards the delay, if there is one.
    double elapsed = 0;
    bool delayPassed = true;
    bool paused = false;
    bool system = false;
    bool removed = false;
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

Scheduler* Scheduler::getInstance() {
    return Director::getInstance()->getScheduler();
}

std::shared_ptr<Scheduler::Entry> Scheduler::find(const std::string& key, void* target) const {
    for (const auto& e : _entries) {
        if (!e->removed && e->target == target && e->key == key) return e;
    }
    return nullptr;
}

// The replaced entry is only flagged, and the new one goes to the end of the list, so rescheduling
// a key also moves it last in firing order. A target paused earlier passes its pause on to entries
// added later.
void Scheduler::add(std::shared_ptr<Entry> entry) {
    if (auto old = find(entry->key, entry->target)) old->removed = true;
    if (_pausedTargets.count(entry->target)) entry->paused = true;
    _entries.push_back(std::move(entry));
}

void Scheduler::schedule(SchedulerFunc cb, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(std::move(cb), target, interval, REPEAT_FOREVER, 0.f, paused, key);
}

void Scheduler::schedule(SchedulerFunc cb, void* target, float interval, unsigned repeat, float delay,
                         bool paused, const std::string& key) {
    auto e = std::make_shared<Entry>();
    e->callback = std::move(cb);
    e->target = target;
    e->key = key;
    e->interval = std::max(0.f, interval);
    e->repeat = repeat;
    e->delay = std::max(0.f, delay);
    // Without a delay the first firing waits for the interval instead. With delay 2 and interval
    // 0.5 the first comes after 2 seconds and the next 0.5 later.
    e->delayPassed = e->delay <= 0;
    e->paused = paused;
    add(std::move(e));
}

void Scheduler::scheduleSystem(SchedulerFunc cb, void* target, const std::string& key) {
    auto e = std::make_shared<Entry>();
    e->callback = std::move(cb);
    e->target = target;
    e->key = key;
    e->system = true;
    add(std::move(e));
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (auto e = find(key, target)) e->removed = true;
}

void Scheduler::unscheduleAllForTarget(void* target) {
    for (auto& e : _entries) {
        if (e->target == target) e->removed = true;
    }
    // Also forgets the pause, so callbacks scheduled later for this target start unpaused unless
    // asked otherwise.
    _pausedTargets.erase(target);
}

void Scheduler::unscheduleAll() {
    for (auto& e : _entries) {
        if (!e->system) e->removed = true;
    }
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    return find(key, target) != nullptr;
}

void Scheduler::pauseTarget(void* target) {
    _pausedTargets.insert(target);
    for (auto& e : _entries) {
        if (e->target == target) e->paused = true;
    }
}

void Scheduler::resumeTarget(void* target) {
    _pausedTargets.erase(target);
    for (auto& e : _entries) {
        // This also wakes entries that were scheduled with paused set to true, not just those
        // stopped by pauseTarget().
        if (e->target == target) e->paused = false;
    }
}

bool Scheduler::isTargetPaused(void* target) const {
    return _pausedTargets.count(target) != 0;
}

void Scheduler::update(float dt) {
    dt *= _timeScale;
    // Callbacks scheduled during this loop wait for the next update; the copy keeps entries alive while
    // their callbacks unschedule them. Its buffer is the last update's (an update within a callback
    // makes its own).
    std::vector<std::shared_ptr<Entry>> entries;
    // Leaves _updating empty while callbacks run, so a nested update cannot touch the copy being
    // walked.
    entries.swap(_updating);
    entries.assign(_entries.begin(), _entries.end());
    for (const auto& e : entries) {
        if (e->removed || e->paused) continue;
        e->elapsed += dt;
        const bool byDelay = !e->delayPassed;
        if (byDelay) {
            if (e->elapsed < e->delay) continue;
            e->delayPassed = true;
        } else if (e->elapsed < e->interval) {
            continue;
        }
        // Taken before the remainder is cut off. With interval 0.5 and 1.2 seconds elapsed, the
        // callback fires once, receives 1.2, and 0.2 is kept for the next round.
        const float since = static_cast<float>(e->elapsed);
        // Keep the remainder so an interval callback does not drift, but never fire twice in a frame.
        e->elapsed = e->interval > 0 && !byDelay ? std::fmod(e->elapsed, e->interval) : 0;
        // The count is compared before it grows: with repeat 2, fired is 0, 1, then 2, so the
        // third firing is the last.
        const bool last = e->repeat != REPEAT_FOREVER && e->fired >= e->repeat;
        ++e->fired;
        // Flagged before the call, so the callback already sees itself as unscheduled and may
        // schedule the same key anew.
        if (last) e->removed = true;
        e->callback(since);
    }
    // Drops the references but keeps the capacity, so removed entries are not held until the next
    // update.
    entries.clear();
    _updating.swap(entries);
    std::erase_if(_entries, [](const auto& e) { return e->removed; });
    drain(_mainMutex, _mainQueue);
    drain(_uiMutex, _uiQueue);
}

void Scheduler::drain(std::mutex& m, std::vector<std::function<void()>>& queue) {
    std::vector<std::function<void()>> now;
    {
        std::lock_guard<std::mutex> lock(m);
        // Taking the whole queue lets the functions run without the lock, so they can post more
        // without deadlocking.
        now.swap(queue);
    }
    for (auto& fn : now) fn();
}

void Scheduler::performFunctionInMainThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(_mainMutex);
    _mainQueue.push_back(std::move(fn));
}

void Scheduler::performFunctionInUIThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(_uiMutex);
    _uiQueue.push_back(std::move(fn));
}

void Scheduler::removeAllFunctionsAndCallbacks() {
    // An update in progress still holds these entries in its copy; the flag is what stops them
    // from firing there.
    for (auto& e : _entries) e->removed = true;
    _entries.clear();
    _pausedTargets.clear();
    {
        std::lock_guard<std::mutex> lock(_mainMutex);
        _mainQueue.clear();
    }
    std::lock_guard<std::mutex> lock(_uiMutex);
    _uiQueue.clear();
}

}  // namespace engine

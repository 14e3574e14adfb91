/*
 * Logs and counts failures found in strict mode, naming the place each one came from. missing()
 * checks the switch itself, while report() and reportOnce() log whatever its setting. The switch
 * and the count are atomics; the set of reported keys and the script finder share one mutex, which
 * is released before place() or report() is called.
 */
#include "engine/base/Strict.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "engine/base/Log.h"

namespace engine::strict {

namespace {

std::atomic<bool> s_enabled{false};
std::atomic<long> s_count{0};

struct State {
    std::mutex mutex;
    // Holds both the keys given to reportOnce() and the full "missing KIND NAME" texts.
    std::unordered_set<std::string> reported;
    ScriptPlace finder = nullptr;
    void* scriptState = nullptr;
    std::thread::id scriptThread;  // scripts run on this thread only
};

State& state() {
    static State* s = new State;
    return *s;
}

// Layouts are read on the main thread, as scripts run.
thread_local std::string t_layoutPlace;

}  // namespace

void enable() {
    s_enabled = true;
}

void disable() {
    s_enabled = false;
    s_count = 0;
    std::lock_guard lock(state().mutex);
    state().reported.clear();
}

bool enabled() {
    return s_enabled;
}

long count() {
    return s_count;
}

std::string place() {
    if (!t_layoutPlace.empty()) return t_layoutPlace;
    ScriptPlace finder = nullptr;
    void* scriptState = nullptr;
    {
        std::lock_guard lock(state().mutex);
        // Other threads get no finder and fall through to "native", since the script state may
        // only be inspected on the thread that registered it.
        if (state().scriptThread == std::this_thread::get_id()) {
            finder = state().finder;
            scriptState = state().scriptState;
        }
    }
    if (finder) {
        // Called with the mutex released, so the finder may itself use functions that lock it.
        std::string where = finder(scriptState);
        if (!where.empty()) return where;
    }
    return "native";
}

void report(const std::string& where, const std::string& what) {
    ++s_count;
    log("strict: %s: %s", where.c_str(), what.c_str());
}

bool reportOnce(const std::string& key, const std::string& where, const std::string& what) {
    {
        std::lock_guard lock(state().mutex);
        if (!state().reported.insert(key).second) return false;
    }
    report(where, what);
    return true;
}

void missing(const char* kind, const std::string& name) {
    if (!enabled() || name.empty()) return;
    const std::string what = std::string("missing ") + kind + " " + name;
    {
        // The scope must end before place() below, which locks the same non-recursive mutex.
        std::lock_guard lock(state().mutex);
        if (!state().reported.insert(what).second) return;
    }
    report(place(), what);
}

void setScriptPlace(ScriptPlace finder, void* scriptState) {
    std::lock_guard lock(state().mutex);
    state().finder = finder;
    state().scriptState = scriptState;
    state().scriptThread = std::this_thread::get_id();
}

void clearScriptPlace(void* scriptState) {
    std::lock_guard lock(state().mutex);
    // A newer state may have registered in the meantime; clearing an older one must leave its
    // finder alone.
    if (state().scriptState != scriptState) return;
    state().finder = nullptr;
    state().scriptState = nullptr;
}

// Keeps the enclosing place so that nested layouts unwind in order: when the inner object dies,
// reports name the outer widget again.
LayoutPlace::LayoutPlace(const std::string& file, const std::string& widget) : _previous(t_layoutPlace) {
    t_layoutPlace = file + ":widget " + widget;
}

LayoutPlace::~LayoutPlace() {
    t_layoutPlace = _previous;
}

}  // namespace engine::strict

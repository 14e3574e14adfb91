/*
 * Formats printf-style messages and delivers each one to stderr, an optional append-mode file and
 * the registered sinks. The two logging functions build their text before any lock is taken, then
 * emit() writes it out under one mutex, so messages from different threads reach the outputs whole
 * and in the same order. The settings functions change the shared state under that same mutex.
 * LogCapture is a client of the sink list and guards its stored lines with a second mutex of its
 * own.
 */
#include "engine/base/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

#include "engine/base/StandardOutput.h"

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, LogSink> sinks;
    int nextId = 1;
    FILE* file = nullptr;
    bool toStderr = true;
};

LogState& state() {
    static LogState* s = new LogState;  // outlives every static that logs in its destructor
    return *s;
}

// Tries a stack buffer first. vsnprintf returns the full length without the terminator, so 511
// characters still fit and 512 need the second pass. A null format or a formatting error gives an
// empty string.
std::string vformat(const char* format, va_list args) {
    if (!format) return {};
    va_list copy;
    // The first pass uses up the copy, which leaves args unread for the second.
    va_copy(copy, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    big.resize(static_cast<size_t>(n));
    return big;
}

void emit(std::string text) {
    std::string line = text;
    if (line.empty() || line.back() != '\n') line.push_back('\n');
    // Sinks lose one final line feed only: "a\n" arrives as "a", "a\n\n" as "a\n".
    if (!text.empty() && text.back() == '\n') text.pop_back();
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.toStderr) writeStandard(stderr, line.data(), line.size());
    if (s.file) {
        std::fwrite(line.data(), 1, line.size(), s.file);
        std::fflush(s.file);
    }
    for (auto& [id, sink] : s.sinks) sink(text);
}

}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    emit(std::move(text));
}

void androidLog(const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    emit(std::string(tag ? tag : "") + ": " + text);
}

int addLogSink(LogSink sink) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void removeLogSink(int id) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sinks.erase(id);
}

bool setLogFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The old file goes first, so a failed open leaves no log file set.
    if (s.file) std::fclose(s.file);
    s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    return path.empty() || s.file != nullptr;
}

void setLogToStderr(bool enabled) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.toStderr = enabled;
}

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

LogCapture::LogCapture() : _state(new State) {
    State* st = _state;
    // Runs with the log's mutex held and then takes the capture's own; the reading methods take
    // only the latter, so the two are never locked in the opposite order here.
    _id = addLogSink([st](const std::string& line) {
        std::lock_guard<std::mutex> lock(st->mutex);
        st->lines.push_back(line);
    });
}

LogCapture::~LogCapture() {
    removeLogSink(_id);  // after this no sink call can be running
    delete _state;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(_state->mutex);
    return _state->lines;
}

bool LogCapture::contains(const std::string& text) const {
    return count(text) > 0;
}

size_t LogCapture::count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(_state->mutex);
    return static_cast<size_t>(
        std::count_if(_state->lines.begin(), _state->lines.end(),
                      [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(_state->mutex);
    _state->lines.clear();
}

}  // namespace engine

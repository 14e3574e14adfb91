#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// printf-style engine log. The text goes to stderr (with a final '\n' added when missing), to the log
// file when one is set, and to every sink. Sinks get the text without that added line feed.
// Thread-safe.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Android log stand-in: writes "TAG: text".
void androidLog(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Sinks are called under the log's lock: a sink must not log or add/remove sinks itself.
using LogSink = std::function<void(const std::string&)>;
int addLogSink(LogSink sink);
void removeLogSink(int id);
// Appends every line to `path` as well; an empty path stops that. False when the file cannot be opened.
bool setLogFile(const std::string& path);
// Stops (or restarts) the copy to stderr; tests that log a lot may quiet it.
void setLogToStderr(bool enabled);

// Captures every log line while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string& text) const;  // some line holds `text`
    size_t count(const std::string& text) const;   // lines holding `text`
    void clear();

private:
    struct State;
    State* _state;
    int _id;
};

}  // namespace engine

#pragma once

#include <string>

// --strict's silent failures: calls that do nothing because of a script's mistake (an argument that
// does not convert, a wrong argument count, an undefined global, an image, frame, sound or string key
// that is not there). Off unless the host turns it on; then each is one log line
// "strict: PLACE: WHAT", counted for the run's summary. Off, nothing is looked up or logged.
namespace engine::strict {

void enable();
void disable();  // and forgets the count and what was reported (tests)
bool enabled();
long count();

// PLACE is the layout being read, when one is ("ui/city.ExportJson:widget btn_ok": the layout is what
// asked, even when a script's call led to it); else the innermost script frame of the running call
// ("main.lua:12"); with neither, "native".
std::string place();

// Logs "strict: PLACE: WHAT" and counts it.
void report(const std::string& place, const std::string& what);
// The same, once per key for the run: false (and nothing logged) when the key was reported before.
bool reportOnce(const std::string& key, const std::string& place, const std::string& what);

// An asset or key that was asked for and is not there: "missing KIND NAME" at place(), once per kind
// and name. KIND is "image", "frame", "sound" or "string key".
void missing(const char* kind, const std::string& name);

// The script layer tells where the running call is: "FILE:LINE" of the innermost script frame of
// `state`, or "" when no script is running.
using ScriptPlace = std::string (*)(void* state);
void setScriptPlace(ScriptPlace finder, void* state);
void clearScriptPlace(void* state);

// While it lives, a report with no script frame names this layout file and widget.
class LayoutPlace {
public:
    LayoutPlace(const std::string& file, const std::string& widget);
    ~LayoutPlace();
    LayoutPlace(const LayoutPlace&) = delete;
    LayoutPlace& operator=(const LayoutPlace&) = delete;

private:
    std::string _previous;
};

}  // namespace engine::strict

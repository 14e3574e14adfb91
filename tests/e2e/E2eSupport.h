// What the end-to-end tests share: a temp folder, the real binaries run as child processes with their
// output in files, and the lines they wrote. Every wait is bounded so a hang fails the test, not the suite.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/Files.h"
#include "../support/TempDir.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testsupport::readFile;
using testsupport::writeFile;
std::vector<std::string> splitLines(const std::string& text);

// `wanted` appear in `lines` in this order (other lines may come between).
bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted);

using testsupport::TempDir;

// A listening TCP socket on 127.0.0.1 at a free port (its descriptor, -1 when it failed), and the port.
int listenOnLoopback(int& port, int backlog = 8);

// "--assets <root>/assets --data <root>/data --cache <root>/cache"
std::vector<std::string> folderArgs(const fs::path& root);
// Writes `text` to <dir>/events.txt and returns that path.
std::string writeEvents(const fs::path& dir, const std::string& text);
// An assets folder with no FPS overlay and only the prompt widget (the UI fixture's) to load.
void writePromptAssets(const fs::path& assets);

struct RunResult {
    int status = -1;  // exit status, or -1 when it did not exit normally in time
    int signal = 0;   // the signal that ended it, 0 when none did
    std::string out, err;
    std::vector<std::string> outLines, errLines;

    bool printed(const std::string& line) const;
    bool logged(const std::string& line) const;
    bool loggedStartingWith(const std::string& text) const;
    bool loggedInOrder(const std::vector<std::string>& lines) const { return inOrder(errLines, lines); }
    size_t countContaining(const std::string& text) const;  // log lines
};

// Which of a child's streams goes to a pipe the test reads instead of to its file.
enum class Piped { None, Stdout, Stderr };

// A child process with stdin on /dev/null and its stdout and stderr in the given files (emptied first,
// so nothing of an earlier run is read as this one's). Killed at the end unless it was waited for.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> argv, const fs::path& outPath, const fs::path& errPath,
                 Piped piped = Piped::None);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    std::string out() const { return readFile(_outPath); }
    std::string err() const { return readFile(_errPath); }

    // Until the regular expression `pattern` matches the child's stderr (its log) or its stdout; false
    // when the child ends first or time runs out. With `groups`, the match's groups are copied there.
    bool waitForLog(const std::string& pattern, std::vector<std::string>* groups = nullptr);
    bool waitForOutput(const std::string& pattern);

    void signal(int sig);

    // With a piped stream: its next line (without the line feed; empty when it ended or time ran out),
    // and the end of reading it, as `head` ends.
    std::string readPipedLine();
    void closePipe();

    // Until the child ends (killed and reported as a failure past `limit`), then what it wrote.
    RunResult wait(std::chrono::milliseconds limit = 60s);

private:
    bool waitFor(const fs::path& file, const std::string& pattern, std::vector<std::string>* groups);
    bool exited();

    fs::path _outPath, _errPath;
    pid_t _pid = -1;
    int _pipe = -1;  // the read end
    std::string _piped;  // read from the pipe and not yet returned
    bool _reaped = false;
    int _status = 0;
};

// Runs argv (argv[0] is the binary) to its end with its output in <dir>/stdout and <dir>/stderr.
RunResult run(std::vector<std::string> argv, const fs::path& dir, std::chrono::milliseconds limit = 60s);
// The same for the `citadel` binary with `args`.
RunResult runCitadel(const std::vector<std::string>& args, const fs::path& dir,
                     std::chrono::milliseconds limit = 60s);

#ifdef CITADEL_DEVSERVER_BIN
// The dev server on free ports: it picks them itself and names them in its first log line, which goes
// to <dir>/server.log. The ports stay 0 when it did not start.
struct DevServerProcess {
    DevServerProcess(const fs::path& dir, const std::vector<std::string>& extra = {});
    // SIGTERM, then its exit status.
    int stop();

    ChildProcess process;
    int worldPort = 0, gamePort = 0;
};
#endif

}  // namespace e2e

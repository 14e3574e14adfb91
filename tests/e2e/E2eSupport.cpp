/*
 * Starts real programs as child processes and lets a test wait for their output, signal them and
 * collect their result. ChildProcess opens the output files, forks and executes; its waits poll
 * the files or the child's state in fixed steps until a match, the end or a limit. exited() is
 * where a finished child is normally collected, and _reaped records that, so later code neither
 * signals nor waits for that process id again. run(), runCitadel() and DevServerProcess build on
 * this class.
 */
#include "E2eSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

constexpr auto kPoll = 10ms;
// Limits are counted in polling steps, here 3000 of 10 ms. Time spent reading and matching is not
// counted, so a wait can last somewhat longer.
constexpr auto kLogLimit = 30s;

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

// A final line feed adds no empty line, while an empty line in the middle is kept: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    auto it = lines.begin();
    for (const auto& w : wanted) {
        it = std::find(it, lines.end(), w);
        if (it == lines.end()) return false;
        // Moving past the match makes each wanted entry use up a line of its own, so wanting "a"
        // twice needs two such lines.
        ++it;
    }
    return true;
}

// Binding to port 0 lets the kernel choose a free port, which getsockname() then reads back. The
// socket already listens on return, so a client can connect before the test accepts. On failure
// port stays 0.
int listenOnLoopback(int& port, int backlog) {
    port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(fd, backlog) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
        return fd;
    }
    if (fd >= 0) ::close(fd);
    return -1;
}

std::vector<std::string> folderArgs(const fs::path& root) {
    return {"--assets", (root / "assets").string(), "--data", (root / "data").string(),
            "--cache",  (root / "cache").string()};
}

void writePromptAssets(const fs::path& assets) {
    writeFile(assets / "config/System.xml", R"(<system><entry name="showFps" value="false"/></system>)");
    writeFile(assets / "publish/widgets.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<widgets><widget name="ui_prompt/ui_prompt.ExportJson" zorder="100"/></widgets>)");
    fs::create_directories(assets / "publish/ui_prompt");
    // copy_file() throws when the target already exists, so this can run only once for an assets
    // folder.
    fs::copy_file(fs::path(CITADEL_FIXTURES) / "ui/publish/ui_prompt/ui_prompt.ExportJson",
                  assets / "publish/ui_prompt/ui_prompt.ExportJson");
}

std::string writeEvents(const fs::path& dir, const std::string& text) {
    const fs::path path = dir / "events.txt";
    writeFile(path, text);
    return path.string();
}

bool RunResult::printed(const std::string& line) const {
    return contains(outLines, line);
}

bool RunResult::logged(const std::string& line) const {
    return contains(errLines, line);
}

bool RunResult::loggedStartingWith(const std::string& text) const {
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test.
    return std::any_of(errLines.begin(), errLines.end(),
                       [&](const std::string& l) { return l.rfind(text, 0) == 0; });
}

size_t RunResult::countContaining(const std::string& text) const {
    return std::count_if(errLines.begin(), errLines.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

ChildProcess::ChildProcess(std::vector<std::string> argv, const fs::path& outPath, const fs::path& errPath,
                           Piped piped)
    : _outPath(outPath), _errPath(errPath) {
    std::vector<char*> cargv;
    // These pointers lead into the strings of argv, which must stay unchanged until the child has
    // called execv().
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    // Opened here, not in the child: a wait that starts at once must not read an earlier run's file.
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Close-on-exec keeps these descriptors out of the new program; the copies dup2() makes as 0,
    // 1 and 2 do not carry the flag and stay open.
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int ends[2];
    if (piped != Piped::None && ::pipe2(ends, O_CLOEXEC) == 0) {
        _pipe = ends[0];
        // The reference picks the stream to redirect. Its file has been emptied and stays empty,
        // so waiting for a pattern in that file cannot succeed.
        int& replaced = piped == Piped::Stdout ? out : err;
        ::close(replaced);
        replaced = ends[1];
    }
    if (in >= 0 && out >= 0 && err >= 0) {
        _pid = ::fork();
        // The child makes only system calls that are allowed between fork and exec. If execv()
        // fails, the test sees exit status 127.
        if (_pid == 0) {
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
        }
    }
    // The parent must drop its copy of the pipe's write end, or reading would not see the end of
    // the stream when the child exits.
    for (int fd : {in, out, err})
        if (fd >= 0) ::close(fd);
    if (_pid < 0) ADD_FAILURE() << "could not start " << argv[0];
}

ChildProcess::~ChildProcess() {
    closePipe();
    if (_pid > 0 && !_reaped) {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
    }
}

std::string ChildProcess::readPipedLine() {
    for (std::chrono::milliseconds left = kLogLimit; left > 0ms && _pipe >= 0; left -= kPoll) {
        // Text left from an earlier read is served first, since one read can bring several lines.
        // Text without a line feed is not returned, even when the stream has ended.
        if (const size_t end = _piped.find('\n'); end != std::string::npos) {
            std::string line = _piped.substr(0, end);
            _piped.erase(0, end + 1);
            return line;
        }
        pollfd p{_pipe, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(kPoll.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(_pipe, buffer, sizeof buffer);
        if (n <= 0) break;
        _piped.append(buffer, static_cast<size_t>(n));
    }
    return {};
}

void ChildProcess::closePipe() {
    if (_pipe >= 0) ::close(_pipe);
    _pipe = -1;
}

bool ChildProcess::exited() {
    if (_pid <= 0) return true;
    // WNOHANG makes this a check that does not block. The status can be collected only once, so it
    // is kept in _status for wait().
    if (!_reaped && ::waitpid(_pid, &_status, WNOHANG) == _pid) _reaped = true;
    return _reaped;
}

bool ChildProcess::waitFor(const fs::path& file, const std::string& pattern,
                           std::vector<std::string>* groups) {
    const std::regex re(pattern);
    for (std::chrono::milliseconds left = kLogLimit; left > 0ms; left -= kPoll) {
        const std::string text = readFile(file);
        std::smatch m;
        if (std::regex_search(text, m, re)) {
            if (groups) {
                groups->clear();
                // Group 0 is the whole match and is left out, so groups[0] is the first pair of
                // parentheses.
                for (size_t i = 1; i < m.size(); ++i) groups->push_back(m[i].str());
            }
            return true;
        }
        if (exited()) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return false;
}

bool ChildProcess::waitForLog(const std::string& pattern, std::vector<std::string>* groups) {
    return waitFor(_errPath, pattern, groups);
}

bool ChildProcess::waitForOutput(const std::string& pattern) {
    return waitFor(_outPath, pattern, nullptr);
}

void ChildProcess::signal(int sig) {
    // After a child is collected the system may give its id to another process, so no signal is
    // sent then.
    if (_pid > 0 && !_reaped) ::kill(_pid, sig);
}

RunResult ChildProcess::wait(std::chrono::milliseconds limit) {
    for (auto left = limit; left > 0ms && !exited(); left -= kPoll) std::this_thread::sleep_for(kPoll);
    RunResult r;
    if (!exited()) {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
        // Keeps the destructor from killing and waiting again. The result keeps status -1 and
        // signal 0 here, although SIGKILL ended the child.
        _reaped = true;
        ADD_FAILURE() << "the child process did not end";
    } else if (_pid > 0 && WIFEXITED(_status)) {
        r.status = WEXITSTATUS(_status);
    } else if (_pid > 0 && WIFSIGNALED(_status)) {
        r.signal = WTERMSIG(_status);
    }
    r.out = out();
    r.err = err();
    r.outLines = splitLines(r.out);
    r.errLines = splitLines(r.err);
    return r;
}

// The files have fixed names, so a second run in the same folder replaces the first one's output;
// the returned result holds its own copy.
RunResult run(std::vector<std::string> argv, const fs::path& dir, std::chrono::milliseconds limit) {
    return ChildProcess(std::move(argv), dir / "stdout", dir / "stderr").wait(limit);
}

RunResult runCitadel(const std::vector<std::string>& args, const fs::path& dir,
                     std::chrono::milliseconds limit) {
    std::vector<std::string> argv{CITADEL_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(std::move(argv), dir, limit);
}

#ifdef CITADEL_DEVSERVER_BIN
DevServerProcess::DevServerProcess(const fs::path& dir, const std::vector<std::string>& extra)
    : process(
          [&] {
              std::vector<std::string> argv{CITADEL_DEVSERVER_BIN, "--world-port", "0", "--game-port", "0"};
              argv.insert(argv.end(), extra.begin(), extra.end());
              return argv;
          }(),
          dir / "server.out", dir / "server.log") {
    std::vector<std::string> ports;
    if (process.waitForLog(R"(world server on 127\.0\.0\.1:(\d+), game server on 127\.0\.0\.1:(\d+))",
                           &ports)) {
        // The groups follow the log line: world port first, then game port.
        worldPort = std::stoi(ports[0]);
        gamePort = std::stoi(ports[1]);
    }
}

int DevServerProcess::stop() {
    process.signal(SIGTERM);
    // A server that the signal ends directly, without a normal exit, gives -1.
    return process.wait().status;
}
#endif

}  // namespace e2e

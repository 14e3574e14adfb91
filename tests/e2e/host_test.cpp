// Drives the real `citadel` binary: command line, events file, lifecycle delivery and exit paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::vector<std::string> errLines;

    bool logged(const std::string& line) const {
        return std::find(errLines.begin(), errLines.end(), line) != errLines.end();
    }
    size_t countContaining(const std::string& text) const {
        return std::count_if(errLines.begin(), errLines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // `lines` appear in this order (other lines may come between).
    bool loggedInOrder(const std::vector<std::string>& lines) const {
        auto it = errLines.begin();
        for (const auto& l : lines) {
            it = std::find(it, errLines.end(), l);
            if (it == errLines.end()) return false;
            ++it;
        }
        return true;
    }
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class Citadel {
public:
    Citadel(const std::vector<std::string>& args, const std::string& dir) : _dir(dir) {
        std::vector<std::string> argv{CITADEL_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        const std::string outPath = dir + "/stdout", errPath = dir + "/stderr";
        // No output of an earlier run may be read as this one's.
        ::unlink(outPath.c_str());
        ::unlink(errPath.c_str());
        _pid = ::fork();
        if (_pid == 0) {
            int in = ::open("/dev/null", O_RDONLY);
            int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
        }
    }

    ~Citadel() {
        if (_pid > 0 && !_reaped) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
    }

    // Waits (bounded, so a hung binary fails the test instead of the suite) until stderr holds `text`.
    bool waitForLog(const std::string& text) {
        for (int i = 0; i < 3000; ++i) {
            if (readFile(_dir + "/stderr").find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void signal(int sig) { ::kill(_pid, sig); }

    RunResult wait() {
        RunResult r;
        int status = 0;
        for (int i = 0; i < 6000 && !_reaped; ++i) {
            if (::waitpid(_pid, &status, WNOHANG) == _pid)
                _reaped = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!_reaped) {
            ADD_FAILURE() << "citadel did not end";
            return r;
        }
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readFile(_dir + "/stdout");
        r.errLines = splitLines(readFile(_dir + "/stderr"));
        return r;
    }

private:
    std::string _dir;
    pid_t _pid = -1;
    bool _reaped = false;
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "citadel-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _root = pattern;
        _assets = _root + "/assets";
        _data = _root + "/data";
        _cache = _root + "/cache";
        write(_assets + "/config/System.xml", R"(<System><entry name="showFps" value="true"/></System>)");
    }

    void TearDown() override {
        std::error_code ec;
        fs::remove_all(_root, ec);
    }

    static void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }

    std::string events(const std::string& text) {
        std::string path = _root + "/events.txt";
        write(path, text);
        return path;
    }

    std::vector<std::string> base() const {
        return {"--assets", _assets, "--data", _data, "--cache", _cache};
    }

    RunResult run(std::vector<std::string> extra) {
        auto args = base();
        args.insert(args.end(), extra.begin(), extra.end());
        return Citadel(args, _root).wait();
    }

    std::string _root, _assets, _data, _cache;
};

TEST_F(HostTest, FramesEndTheRunAndTheLaunchIsLogged) {
    _data = _root + "/nested/data/";
    _cache = _root + "/nested/cache";
    RunResult r = run({"--frames", "3", "--frame-size", "1024x768", "--app-version", "9.9.9"});
    EXPECT_EQ(r.status, 0);
    ASSERT_FALSE(r.errLines.empty());
    EXPECT_EQ(r.errLines.front(), "main: appInit");
    EXPECT_TRUE(r.loggedInOrder({"main: appInit", "GameApplication::onLaunch", "downloadPath path is " + _data + "download"}));
    EXPECT_TRUE(fs::is_directory(_data));
    EXPECT_TRUE(fs::is_directory(_cache));
}

TEST_F(HostTest, LogFileGetsTheLogToo) {
    std::string logFile = _root + "/run.log";
    write(logFile, "earlier run\n");
    RunResult r = run({"--frames", "1", "--log", logFile});
    EXPECT_EQ(r.status, 0);
    auto lines = splitLines(readFile(logFile));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier run");
    EXPECT_EQ(lines[1], "main: appInit");
    EXPECT_EQ(lines[2], "GameApplication::onLaunch");
}

TEST_F(HostTest, HelpListsEveryOption) {
    RunResult r = Citadel({"--help"}, _root).wait();
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--assets", "--data", "--cache", "--frame-size", "--app-version", "--frames",
                               "--seconds", "--events", "--publisher", "--log", "--help"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// Every refusal is status 2 with one line on stderr that says what is wrong, before anything runs.
TEST_F(HostTest, BadCommandLinesAndEventsFilesExitTwoWithOneLine) {
    write(_root + "/plain-file", "");
    const struct {
        std::vector<std::string> args;
        const char* events;  // written to a file passed with --events when set
        const char* reason;  // a part of the one line
    } cases[] = {
        {{"--assets", _root + "/none"}, nullptr, "assets"},
        {{"--data", _root + "/plain-file/data"}, nullptr, "data"},
        {{"--bogus"}, nullptr, "--bogus"},
        {{"stray"}, nullptr, "stray"},
        {{"--frames"}, nullptr, "--frames"},
        {{"--frames", "0"}, nullptr, "--frames"},
        {{"--seconds", "soon"}, nullptr, "--seconds"},
        {{"--frame-size", "1280"}, nullptr, "--frame-size"},
        {{"--publisher", "sometimes"}, nullptr, "--publisher"},
        {{"--help=yes"}, nullptr, "--help"},
        {{"--events", _root + "/no-such-events"}, nullptr, "no-such-events"},
        {{}, "5 start\n0 background\n", "line 2"},
        {{}, "5 start\n3 jump\n", "line 2"},
        {{}, "5 start\n5 touch began 0:1\n", "line 2"},
        {{}, "5 start\n5 touch began\n", "line 2"},
        {{}, "5 start\n5 touch began 0:1,2 0:3,4\n", "line 2"},
        {{}, "5 start\n9 platform login-ok 1\n", "line 2"},
        {{}, "# comment\n\n5 start\n9 platform login-ok 1 open tok pay\n", "line 4"},
        {{}, "5 start\n9 platform login-ok one open tok\n", "line 2"},
        {{}, "5 start\n9 platform login-fail 1\n", "line 2"},
        {{}, "5 start\n9 platform refresh-ok open tok pay refresh pf\n", "line 2"},
        {{}, "5 start\n9 platform wakeup push extra\n", "line 2"},
        {{}, "5 start\n9 platform share maybe\n", "line 2"},
        {{}, "5 start\n9 platform dance\n", "line 2"},
        {{}, "5 start\n9 key home\n", "line 2"},
        {{}, "5 start\n9 quit now\n", "line 2"},
        {{}, "5 start\n4 stop\n", "line 2"},
        {{}, "x start\n", "line 1"},
        {{}, "7\n", "line 1"},
    };
    for (const auto& c : cases) {
        auto args = base();
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string trace;
        for (const auto& a : c.args) trace += a + " ";
        if (c.events) {
            args.push_back("--events");
            args.push_back(events(c.events));
            trace += std::string("events: ") + c.events;
        }
        SCOPED_TRACE(trace);
        RunResult r = Citadel(args, _root).wait();
        EXPECT_EQ(r.status, 2);
        ASSERT_EQ(r.errLines.size(), 1u);
        EXPECT_NE(r.errLines[0].find(c.reason), std::string::npos) << r.errLines[0];
    }
}

TEST_F(HostTest, ReadOnlyDataFolderExitsTwo) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    fs::create_directories(_data);
    ::chmod(_data.c_str(), 0500);
    RunResult r = run({"--frames", "1"});
    ::chmod(_data.c_str(), 0700);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errLines.size(), 1u);
}

// Lifecycle lines reach the application's handlers in order, also while the engine's loop is
// stopped; kinds this build does not deliver (the renderer) are skipped with one line each.
TEST_F(HostTest, LifecycleEventsRunTheirHandlers) {
    RunResult r = run({"--frames", "8", "--events",
                       events("2 background\n"
                              "4 foreground\n"
                              "5 stop\n"
                              "5 start\n"
                              "6 renderer-recreated\n"
                              "6 platform wakeup push\n"
                              "9 background\n")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.loggedInOrder({"GameApplication::onEnterBackground", "GameApplication::onEnterForeground",
                                 "GameApplication::onActivityStop", "GameApplication::onActivityStart"}));
    EXPECT_EQ(r.countContaining("GameApplication::onEnterBackground"), 1u) << "frame 9 is past --frames";
    EXPECT_EQ(r.countContaining("skipped"), 1u);
}

// Every kind of line is accepted; touches and keys go to the dispatcher even with no listener.
TEST_F(HostTest, QuitEndsTheRunWithZero) {
    RunResult r = run({"--seconds", "30", "--publisher", "manual", "--events",
                       events("1 key back\n"
                              "2 touch began 0:10,10 1:20,20\n"
                              "3 touch moved 0:12,12 1:22,22\n"
                              "4 touch ended 0:12,12 1:22,22\n"
                              "5 touch cancelled 3:1.5,2.5\n"
                              "6 platform login-ok 1 open -\n"
                              "7 platform login-ok 2 open tok pay refresh pf pfkey\n"
                              "8 platform login-fail 1 1002\n"
                              "9 platform refresh-ok open tok pay refresh pf pfkey\n"
                              "10 platform wakeup\n"
                              "10 platform wakeup push\n"
                              "11 platform share ok\n"
                              "11 renderer-recreated\n"
                              "12 quit\n"
                              "12 stop\n")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.countContaining("skipped"), 1u);
    EXPECT_TRUE(r.logged("LoginManager::onLoginPlatformFail=====================1002"));
    EXPECT_EQ(r.countContaining("reconnect 1 with status 1"), 2u) << "each platform login-ok";
    EXPECT_FALSE(r.logged("GameApplication::onActivityStop"));
}

TEST_F(HostTest, StopSignalsEndTheRunCleanly) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        auto args = base();
        args.insert(args.end(), {"--seconds", "30"});
        Citadel citadel(args, _root);
        ASSERT_TRUE(citadel.waitForLog("GameApplication::onLaunch"));
        citadel.signal(sig);
        RunResult r = citadel.wait();
        EXPECT_EQ(r.status, 0);
    }
}

}  // namespace

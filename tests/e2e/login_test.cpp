// The whole login through the real `citadel` and the real dev server: the demo's scripts against a
// server on free ports, and the platform's failures delivered by an events file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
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

size_t countLines(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

// `wanted` appear in this order (other lines may come between).
bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    auto it = lines.begin();
    for (const auto& w : wanted) {
        it = std::find(it, lines.end(), w);
        if (it == lines.end()) return false;
        ++it;
    }
    return true;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A child process with its output in files. Waits are bounded so a hang fails the test, not the suite.
class Child {
public:
    Child(std::vector<std::string> argv, const fs::path& out, const fs::path& err) : _out(out), _err(err) {
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        _pid = ::fork();
        if (_pid == 0) {
            int in = ::open("/dev/null", O_RDONLY);
            int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(in, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
        }
    }
    ~Child() {
        if (_pid > 0 && !_reaped) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    std::string out() const { return readFile(_out); }
    std::string err() const { return readFile(_err); }

    // Until `pattern` matches what the child wrote to its stdout (or its stderr) file.
    // With `group`, the pattern's first group is copied there.
    bool waitFor(const std::regex& pattern, bool onStdout, std::string* group = nullptr) {
        for (int i = 0; i < 3000; ++i) {
            const std::string text = onStdout ? out() : err();
            std::smatch m;
            if (std::regex_search(text, m, pattern)) {
                if (group) *group = m[1].str();
                return true;
            }
            if (exited()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void signal(int sig) { ::kill(_pid, sig); }

    // The exit status, or -1 when it did not exit normally in time.
    int wait() {
        for (int i = 0; i < 6000 && !exited(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!_reaped) return -1;
        return WIFEXITED(_status) ? WEXITSTATUS(_status) : -1;
    }

private:
    bool exited() {
        if (!_reaped && ::waitpid(_pid, &_status, WNOHANG) == _pid) _reaped = true;
        return _reaped;
    }

    fs::path _out, _err;
    pid_t _pid = -1;
    bool _reaped = false;
    int _status = 0;
};

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "citadel-login-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _root = pattern;
        fs::copy(fs::path(CITADEL_SOURCE_DIR) / "examples/demo", _root / "assets",
                 fs::copy_options::recursive);
    }
    void TearDown() override {
        if (_server) {
            _server->signal(SIGTERM);
            _server->wait();
            _server.reset();
        }
        std::error_code ec;
        fs::remove_all(_root, ec);
    }

    // The dev server on free ports; the demo's copy is pointed at its world port.
    void startServer() {
        _server = std::make_unique<Child>(
            std::vector<std::string>{CITADEL_DEVSERVER_BIN, "--world-port", "0", "--game-port", "0"},
            _root / "server.out", _root / "server.log");
        std::string worldPort;
        ASSERT_TRUE(_server->waitFor(std::regex(R"(world server on 127\.0\.0\.1:(\d+),)"), false, &worldPort))
            << _server->err();
        const fs::path config = _root / "assets/config/System.xml";
        const std::string before = readFile(config);
        const std::string after =
            std::regex_replace(before, std::regex(R"(name="world_server_port" value="\d+")"),
                               "name=\"world_server_port\" value=\"" + worldPort + "\"");
        ASSERT_NE(before, after) << "the demo configuration names no world port";
        std::ofstream(config) << after;
    }

    std::unique_ptr<Child> citadel(std::vector<std::string> extra) {
        std::vector<std::string> argv = {CITADEL_BIN,
                                         "--assets",
                                         (_root / "assets").string(),
                                         "--data",
                                         (_root / "data").string(),
                                         "--cache",
                                         (_root / "cache").string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return std::make_unique<Child>(argv, _root / "citadel.out", _root / "citadel.err");
    }

    fs::path _root;
    std::unique_ptr<Child> _server;
};

TEST_F(LoginTest, DemoLogsInThroughBothServersToTheCity) {
    startServer();
    auto game = citadel({"--seconds", "60", "--publisher", "auto"});
    // Ended from outside once the city is up: SIGTERM ends the loop cleanly with everything flushed.
    const bool reachedCity = game->waitFor(std::regex("login: city scene shown"), true);
    game->signal(SIGTERM);
    EXPECT_EQ(game->wait(), 0);
    const std::string out = game->out(), err = game->err();
    ASSERT_TRUE(reachedCity) << out << err;

    EXPECT_TRUE(inOrder(splitLines(out),
                        {
                            "login: platform login (pimora)",
                            "login: platform login ok as player-1",
                            "login: loading shown",
                            "login: world server connected",
                            "login: game server connected",
                            "login: game server login ok (user 1001)",
                            "login: loading hidden",
                            "login: entering the city",
                            "login: city scene shown",
                        }))
        << out;
    EXPECT_TRUE(inOrder(splitLines(err),
                        {
                            "publisher: login 1",
                            "recv packet 10001 from 0",
                            "LoginManager::onLoginWorldServerSuccess",
                            "recv packet 10003 from 1",
                            "LoginManager::onLoginGameServerSuccess",
                        }))
        << err;

    _server->signal(SIGTERM);
    EXPECT_EQ(_server->wait(), 0);
    const std::string serverLog = _server->err();
    _server.reset();
    EXPECT_TRUE(std::regex_search(serverLog, std::regex(R"(world #\d+: recv cmd=10001 length=\d+)")))
        << serverLog;
    EXPECT_TRUE(std::regex_search(serverLog, std::regex(R"(game #\d+: connected)"))) << serverLog;
    EXPECT_TRUE(std::regex_search(serverLog, std::regex(R"(game #\d+: recv cmd=10003 length=\d+)")))
        << serverLog;
    // The platform's token travels in 10001 but is written nowhere.
    for (const std::string& text : {serverLog, out, err}) EXPECT_FALSE(contains(text, "token-1")) << text;
}

TEST_F(LoginTest, ThreeFailedPlatformLoginsLockTheLoginButton) {
    const fs::path events = _root / "events.txt";
    std::ofstream(events) << "2 platform login-fail 1 1002\n"
                             "3 platform login-fail 1 1002\n"
                             "4 platform login-fail 1 1002\n";
    auto game = citadel({"--frames", "8", "--publisher", "manual", "--events", events.string()});
    EXPECT_EQ(game->wait(), 0);
    const auto out = splitLines(game->out());
    const std::string err = game->err();
    EXPECT_EQ(countLines(out, "login: platform login failed: Pimora login failed."), 3u) << game->out();
    EXPECT_EQ(countLines(out, "login: login button locked for 10 s"), 1u) << game->out();
    // The lock-out comes with the third failure, before that failure's text reaches the scripts.
    EXPECT_TRUE(inOrder(
        out, {"login: platform login failed: Pimora login failed.",
              "login: platform login failed: Pimora login failed.", "login: login button locked for 10 s",
              "login: platform login failed: Pimora login failed."}))
        << game->out();
    EXPECT_TRUE(contains(err, "LoginManager::onLoginPlatformFail=====================1002")) << err;
    EXPECT_FALSE(contains(game->out(), "login: platform login ok")) << game->out();
}

}  // namespace

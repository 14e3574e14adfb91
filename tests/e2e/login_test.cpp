// The whole login through the real `citadel` and the real dev server: the demo's scripts against a
// server on free ports, and the platform's failures delivered by an events file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "E2eSupport.h"

namespace {

using namespace e2e;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A server that takes connections and never answers: the kernel completes them on the listening
// socket, and nothing reads or writes.
class SilentServer {
public:
    SilentServer() : _fd(listenOnLoopback(port)) {}
    ~SilentServer() { close(); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    // Nothing listens on the port any more: a connect is refused.
    void close() {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }

    int port = 0;

private:
    int _fd;
};

size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_root.empty());
        fs::copy(fs::path(CITADEL_SOURCE_DIR) / "examples/demo", _root / "assets",
                 fs::copy_options::recursive);
    }
    void TearDown() override {
        if (_server) _server->stop();
    }

    // The dev server (on free ports unless `extra` names them); the demo's copy is pointed at its
    // world port.
    void startServer(const std::vector<std::string>& extra = {}) {
        _server.emplace(_root, extra);
        ASSERT_NE(_server->worldPort, 0) << _server->process.err();
        setConfig("world_server_port", std::to_string(_server->worldPort));
    }

    // Sets a setting of the demo copy's config/System.xml, adding it when it is not there.
    void setConfig(const std::string& name, const std::string& value) {
        const fs::path config = _root / "assets/config/System.xml";
        const std::string before = readFile(config);
        const std::string entry = "<entry name=\"" + name + "\" value=\"" + value + "\"/>";
        std::string after =
            std::regex_replace(before, std::regex("<entry name=\"" + name + "\" value=\"[^\"]*\"/>"), entry);
        if (after == before) after = std::regex_replace(before, std::regex("</system>"), entry + "</system>");
        ASSERT_TRUE(contains(after, entry)) << after;
        std::ofstream(config) << after;
    }

    ChildProcess citadel(std::vector<std::string> extra) {
        std::vector<std::string> argv = folderArgs(_root);
        argv.insert(argv.begin(), CITADEL_BIN);
        argv.insert(argv.end(), extra.begin(), extra.end());
        return {argv, _root / "citadel.out", _root / "citadel.err"};
    }

    TempDir _tmp{"citadel-login"};
    const fs::path _root = _tmp.path();
    std::optional<DevServerProcess> _server;
};

TEST_F(LoginTest, DemoLogsInThroughBothServersToTheCity) {
    startServer();
    auto game = citadel({"--seconds", "60", "--publisher", "auto"});
    // Ended from outside once the city is up: SIGTERM ends the loop cleanly with everything flushed.
    const bool reachedCity = game.waitForOutput("login: city scene shown");
    game.signal(SIGTERM);
    const RunResult r = game.wait();
    EXPECT_EQ(r.status, 0);
    const std::string &out = r.out, &err = r.err;
    ASSERT_TRUE(reachedCity) << out << err;

    EXPECT_TRUE(inOrder(r.outLines,
                        {
                            "login: platform login (pimora)",
                            "login: platform login ok as player-1",
                            // The loading panel is a real panel: loaded on show, unloaded on hide.
                            "login: loading load",
                            "demo: guide show ui_loading/ui_loading.ExportJson",
                            "login: loading shown",
                            "login: world server connected",
                            "login: game server connected",
                            "login: game server login ok (user 1001)",
                            "demo: guide hide ui_loading/ui_loading.ExportJson",
                            "login: loading hidden",
                            "login: loading unload",
                            "login: entering the city",
                            "login: city scene shown",
                        }))
        << out;
    EXPECT_TRUE(inOrder(r.errLines,
                        {
                            "publisher: login 1",
                            "recv packet 10001 from 0",
                            "LoginManager::onLoginWorldServerSuccess",
                            "recv packet 10003 from 1",
                            "LoginManager::onLoginGameServerSuccess",
                        }))
        << err;

    EXPECT_EQ(_server->stop(), 0);
    const std::string serverLog = _server->process.err();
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
    const std::string events = writeEvents(_root,
                                           "2 platform login-fail 1 1002\n"
                                           "3 platform login-fail 1 1002\n"
                                           "4 platform login-fail 1 1002\n");
    const RunResult r = citadel({"--frames", "8", "--publisher", "manual", "--events", events}).wait();
    EXPECT_EQ(r.status, 0);
    const auto& out = r.outLines;
    const std::string& err = r.err;
    const auto count = [&](const std::string& line) { return std::count(out.begin(), out.end(), line); };
    EXPECT_EQ(count("login: platform login failed: Pimora login failed."), 3) << r.out;
    EXPECT_EQ(count("login: login button locked for 10 s"), 1) << r.out;
    // The lock-out comes with the third failure, before that failure's text reaches the scripts.
    EXPECT_TRUE(inOrder(
        out, {"login: platform login failed: Pimora login failed.",
              "login: platform login failed: Pimora login failed.", "login: login button locked for 10 s",
              "login: platform login failed: Pimora login failed."}))
        << r.out;
    EXPECT_TRUE(contains(err, "LoginManager::onLoginPlatformFail=====================1002")) << err;
    EXPECT_FALSE(contains(r.out, "login: platform login ok")) << r.out;
}

// An expired platform login asks through the message box, a real panel that waits for a press: OK logs
// out and goes back to the login scene, Cancel keeps the session, no press leaves the box up. The box of
// ui_messagebox has "ok" at (380,230) and "cancel" at (580,230) on the screen.
TEST_F(LoginTest, ReAuthorizePromptIsARealMessageBoxAnsweredByItsButtons) {
    const struct {
        const char* touch;  // where the press lands, or nullptr for none
        const char* answer;
        bool logsOut;
    } cases[] = {{"380,230", "login: message box answer 1", true},
                 {"580,230", "login: message box answer 16", false},
                 {nullptr, nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.touch ? c.touch : "no press");
        std::string script = "2 platform login-fail 1 1000\n";
        if (c.touch)
            script += std::string("5 touch began 1:") + c.touch + "\n6 touch ended 1:" + c.touch + "\n";
        const RunResult r =
            citadel({"--frames", "10", "--publisher", "manual", "--events", writeEvents(_root, script)})
                .wait();
        EXPECT_EQ(r.status, 0);
        const std::vector<std::string> shown = {
            "login: message box load", "demo: guide show ui_messagebox/ui_messagebox.ExportJson",
            "login: message box \"Connection lost\": Your login has expired. Please log in again."};
        EXPECT_TRUE(inOrder(r.outLines, shown)) << r.out;
        EXPECT_TRUE(contains(r.err, "LoginManager::onLoginPlatformFail=====================1000")) << r.err;
        if (c.answer) {
            std::vector<std::string> closed = shown;
            closed.insert(closed.end(), {"demo: guide hide ui_messagebox/ui_messagebox.ExportJson",
                                         "login: message box unload", c.answer});
            EXPECT_TRUE(inOrder(r.outLines, closed)) << r.out;
        } else {
            EXPECT_FALSE(contains(r.out, "login: message box answer")) << r.out;
            EXPECT_FALSE(contains(r.out, "login: message box unload")) << r.out;
        }
        EXPECT_EQ(r.logged("publisher: logout"), c.logsOut) << r.err;
        // Only the logout leaves the logo scene this early: the login scene comes back with it.
        EXPECT_EQ(r.printed("login: platform login (pimora)"), c.logsOut) << r.out;
    }
}

// The world server is down at the first login: each OK on the reconnect prompt logs in again from the
// world server (the platform identity is there), and once the server is back the player reaches the
// city. The player presses the prompt's OK, at (380,200) on the screen, every half second.
TEST_F(LoginTest, WorldServerDownAtTheFirstLoginIsAskedAgainUntilItIsBack) {
    SilentServer reserved;
    ASSERT_NE(reserved.port, 0);
    const int port = reserved.port;
    reserved.close();
    setConfig("world_server_port", std::to_string(port));
    std::string presses;
    for (int frame = 30; frame < 3600; frame += 30)
        presses += std::to_string(frame) + " touch began 1:380,200\n" + std::to_string(frame + 1) +
                   " touch ended 1:380,200\n";
    auto game = citadel({"--seconds", "60", "--events", writeEvents(_root, presses)});

    // Refused, asked, OK, refused again: the OK started a login.
    const bool askedAgain = game.waitForLog(
        "LoginManager::onLoginWorldServerFail[\\s\\S]*relogin with status 1[\\s\\S]*connect to "
        "127\\.0\\.0\\.1:" +
        std::to_string(port) + " failed[\\s\\S]*LoginManager::onLoginWorldServerFail");
    if (askedAgain) startServer({"--world-port", std::to_string(port)});
    const bool reachedCity = askedAgain && game.waitForOutput("login: city scene shown");
    game.signal(SIGTERM);
    const RunResult r = game.wait();
    ASSERT_TRUE(askedAgain) << r.out << r.err;
    ASSERT_TRUE(reachedCity) << r.out << r.err;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(inOrder(
        r.outLines,
        {"login: platform login ok as player-1", "login: loading shown", "login: loading hidden",
         "demo: message box answer 1", "login: loading shown", "login: loading hidden",
         "demo: message box answer 1", "login: world server connected",
         "login: game server login ok (user 1001)", "login: loading hidden", "login: city scene shown"}))
        << r.out;
    // No loading panel is left up over nothing: every showing was hidden again.
    EXPECT_EQ(countOf(r.outLines, "login: loading shown"), countOf(r.outLines, "login: loading hidden"))
        << r.out;
    EXPECT_TRUE(r.logged("reconnect 1 with status 1")) << "the platform bridge's own reconnect does nothing";
}

// The world server drops the connection while the login waits under the loading panel: Cancel on the
// reconnect prompt logs out, and the loading panel goes with the login it stood for. Cancel is at
// (580,200) on the screen.
TEST_F(LoginTest, CancelOnTheReconnectPromptTakesTheLoadingPanelDown) {
    SilentServer world;
    ASSERT_NE(world.port, 0);
    setConfig("world_server_port", std::to_string(world.port));
    std::string presses;
    for (int frame = 30; frame < 3600; frame += 30)
        presses += std::to_string(frame) + " touch began 1:580,200\n" + std::to_string(frame + 1) +
                   " touch ended 1:580,200\n";
    auto game = citadel({"--seconds", "60", "--events", writeEvents(_root, presses)});
    const bool connected = game.waitForOutput("login: world server connected");
    world.close();  // resets the connection waiting in its queue
    const bool answered = connected && game.waitForLog("publisher: logout");
    game.signal(SIGTERM);
    const RunResult r = game.wait();
    ASSERT_TRUE(answered) << r.out << r.err;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(inOrder(r.outLines, {"login: loading shown", "login: world server connected",
                                     "demo: message box The connection to the server was lost.",
                                     "demo: message box answer 16", "login: loading hidden"}))
        << r.out;
    EXPECT_EQ(countOf(r.outLines, "login: loading shown"), countOf(r.outLines, "login: loading hidden"))
        << r.out;
}

// A server that takes the connection and never answers the login: after loginTimeout seconds the login
// fails as a refused one does, with the tip, the scripts' failure event and the reconnect prompt.
TEST_F(LoginTest, ALoginWithNoReplyFailsAfterTheLoginTimeout) {
    const struct {
        bool worldSilent;  // else the world server names a silent game server
        const char* failed;
        const char* handler;
        const char* logged;
    } cases[] = {
        {true, "login: world server login failed: The world server did not answer the login in 1 s.",
         "LoginManager::onLoginWorldServerFail",
         "LoginManager: no reply to the world server login (10001) in 1 s"},
        {false, "login: game server login failed: The game server did not answer the login in 1 s.",
         "LoginManager::onLoginGameServerFail",
         "LoginManager: no reply to the game server login (10003) in 1 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handler);
        SilentServer silent;
        ASSERT_NE(silent.port, 0);
        setConfig("loginTimeout", "1");
        if (c.worldSilent) {
            setConfig("world_server_port", std::to_string(silent.port));
        } else {
            const fs::path replies = _root / "replies.json";
            writeFile(replies,
                      R"({"10001": {"aid": "player-1", "sid": "s-1", "gip": "127.0.0.1", "gport": )" +
                          std::to_string(silent.port) + R"(, "zoneid": "1", "pType": 1}})");
            startServer({"--replies", replies.string()});
        }
        auto game = citadel({"--seconds", "60"});
        const bool failed =
            game.waitForOutput(std::regex_replace(c.failed, std::regex(R"([.()])"), R"(\$&)"));
        game.signal(SIGTERM);
        const RunResult r = game.wait();
        if (_server) _server->stop();
        _server.reset();
        ASSERT_TRUE(failed) << r.out << r.err;
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.logged(c.logged)) << r.err;
        EXPECT_TRUE(r.loggedInOrder({c.logged, c.handler})) << r.err;
        const std::string reason = std::string(c.failed).substr(std::string(c.failed).rfind(": ") + 2);
        EXPECT_TRUE(inOrder(r.outLines,
                            {"login: loading shown",
                             c.worldSilent ? "login: world server connected" : "login: game server connected",
                             "login: loading hidden", "login: tips: " + reason,
                             "demo: message box The connection to the server was lost.", c.failed}))
            << r.out;
        EXPECT_FALSE(r.printed("login: city scene shown")) << r.out;
    }
}

}  // namespace

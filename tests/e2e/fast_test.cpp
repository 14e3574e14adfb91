// --fast through the real `citadel`: a game that talks to no server prints, logs and draws the same
// on game time as on wall time; frames keep real time while the game waits on a server or a transfer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "E2eSupport.h"

namespace {

using namespace e2e;

const fs::path kSource = CITADEL_SOURCE_DIR;

struct Game {
    const char* name;
    fs::path assets;
    std::vector<std::string> args;  // besides the folders and the snapshots
    std::vector<int64_t> snapshots;
    const char* printed;  // a line a working run prints, so two broken runs do not pass as equal
};

// Both runs use the same folders, emptied before each, so their logs may be compared whole.
TEST(FastRun, GamesWithoutServersPrintLogAndDrawTheSameAsOnWallTime) {
    const std::vector<Game> games = {
        {"the tutorial's game",
         kSource / "examples/hello",
         {"--events", (kSource / "examples/hello/events.txt").string(), "--strict"},
         {40, 55},
         "city: back to the logo scene"},
        {"timers and actions",
         kSource / "tests/fixtures/fast",
         {"--events", (kSource / "tests/fixtures/fast/events.txt").string(), "--frames", "200", "--strict"},
         {80, 170},
         "back done at 400,300"},
    };
    for (const Game& game : games) {
        SCOPED_TRACE(game.name);
        TempDir tmp("citadel-fast");
        const fs::path root = tmp.path();
        auto runOnce = [&](bool fast) {
            fs::remove_all(root / "data");
            fs::remove_all(root / "cache");
            std::vector<std::string> args = {"--assets", game.assets.string(),
                                             "--data",   (root / "data").string(),
                                             "--cache",  (root / "cache").string()};
            args.insert(args.end(), game.args.begin(), game.args.end());
            for (int64_t frame : game.snapshots)
                args.push_back("--snapshot=" + std::to_string(frame) + ":" +
                               (root / ("frame" + std::to_string(frame) + ".png")).string());
            if (fast) args.push_back("--fast");
            RunResult r = runCitadel(args, root);
            std::vector<std::string> pngs;
            for (int64_t frame : game.snapshots)
                pngs.push_back(readFile(root / ("frame" + std::to_string(frame) + ".png")));
            return std::make_pair(r, pngs);
        };
        const auto [wall, wallPngs] = runOnce(false);
        const auto [fast, fastPngs] = runOnce(true);
        EXPECT_EQ(wall.status, 0) << wall.err;
        EXPECT_TRUE(wall.printed(game.printed)) << wall.out;
        EXPECT_EQ(fast.status, wall.status);
        EXPECT_EQ(fast.outLines, wall.outLines);
        EXPECT_EQ(fast.errLines, wall.errLines);
        for (size_t i = 0; i < game.snapshots.size(); ++i) {
            EXPECT_FALSE(wallPngs[i].empty()) << "frame " << game.snapshots[i];
            EXPECT_TRUE(fastPngs[i] == wallPngs[i]) << "frame " << game.snapshots[i] << " differs";
        }
    }
}

class FastClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_root.empty());
        writeFile(_root / "assets/config/System.xml",
                  R"(<System><entry name="showFps" value="false"/></System>)");
    }
    void firstScript(const std::string& body) const {
        writeFile(_root / "assets/script/logo/logo_widget.lua", body);
    }
    RunResult run(std::vector<std::string> extra) const {
        std::vector<std::string> args = folderArgs(_root);
        args.insert(args.end(), extra.begin(), extra.end());
        return runCitadel(args, _root);
    }

    TempDir _tmp{"citadel-fast-clock"};
    const fs::path _root = _tmp.path();
};

// Every dt is the same 1/60 s from frame 1 on, the time since start-up is the frames' game time, and
// --seconds 2 is frame 120 exactly: the snapshot of frame 121 is never reached.
TEST_F(FastClockTest, GameTimeIsSixtiethsOfASecondAndSecondsCountIt) {
    firstScript(R"lua(
local frame = 0
engine.Scheduler:getInstance():scheduleScriptFunc(function(dt)
    frame = frame + 1
    print(string.format("frame %d: dt %.9g", frame, dt))
    if frame == 60 or frame == 120 then print("frame " .. frame .. ": " .. Calendar:getStartupTimeInMills() .. " ms") end
end, 0, false)
)lua");
    const std::string last = (_root / "last.png").string(), beyond = (_root / "beyond.png").string();
    RunResult r =
        run({"--fast", "--seconds", "2", "--snapshot", "120:" + last, "--snapshot", "121:" + beyond});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each dt is the float nearest 1/60.
    std::vector<std::string> expected;
    for (int frame = 1; frame <= 120; ++frame) {
        char line[64];
        std::snprintf(line, sizeof line, "frame %d: dt %.9g", frame, double(1.f / 60));
        expected.push_back(line);
        if (frame == 60) expected.push_back("frame 60: 1000 ms");
        if (frame == 120) expected.push_back("frame 120: 2000 ms");
    }
    EXPECT_EQ(r.outLines, expected);
    EXPECT_TRUE(fs::exists(last));
    EXPECT_FALSE(fs::exists(beyond));
}

// A world server that takes the login and closes the connection a second later, without a word.
class SilentServer {
public:
    SilentServer() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(_fd, 4) != 0 ||
            ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port = ntohs(addr.sin_port);
        _thread = std::thread([this] {
            const int client = ::accept(_fd, nullptr, nullptr);
            if (client < 0) return;
            char buffer[256];
            if (::recv(client, buffer, sizeof buffer, 0) > 0) std::this_thread::sleep_for(1s);
            ::close(client);
        });
    }
    ~SilentServer() {
        ::shutdown(_fd, SHUT_RDWR);
        if (_thread.joinable()) _thread.join();
        ::close(_fd);
    }
    int port = 0;

private:
    int _fd = -1;
    std::thread _thread;
};

// The login's command waits on the server: the frames keep real time, so the 200 frames outlast the
// server's second and the game sees the connection go. On game time alone they would end first.
TEST(FastPacing, APendingCommandKeepsRealTime) {
    SilentServer server;
    ASSERT_NE(server.port, 0);
    TempDir tmp("citadel-fast-pending");
    const fs::path root = tmp.path();
    fs::copy(kSource / "examples/demo", root / "assets", fs::copy_options::recursive);
    const fs::path config = root / "assets/config/System.xml";
    std::string text = readFile(config);
    for (const auto& [entry, value] :
         {std::pair<std::string, std::string>{"world_server_port", std::to_string(server.port)},
          {"versionUrl", ""}}) {
        const auto at = text.find("name=\"" + entry + "\" value=\"");
        ASSERT_NE(at, std::string::npos) << entry;
        const auto start = text.find("value=\"", at) + 7;
        text.replace(start, text.find('"', start) - start, value);
    }
    writeFile(config, text);
    RunResult r = runCitadel({"--assets", (root / "assets").string(), "--data", (root / "data").string(),
                              "--cache", (root / "cache").string(), "--fast", "--frames", "200"},
                             root);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(inOrder(r.outLines, {"login: world server connected", "login: world server disconnected"}))
        << r.out;
}

#ifdef CITADEL_DEVSERVER_BIN
// A download trickling from the dev server for about a second: the frames keep real time until it is in.
TEST(FastPacing, ATransferKeepsRealTime) {
    TempDir tmp("citadel-fast-transfer");
    const fs::path root = tmp.path();
    writeFile(root / "www/file.bin", std::string(1500, 'x'));
    DevServerProcess server(
        root, {"--http-port", "0", "--http-root", (root / "www").string(), "--http-rate", "1500"});
    std::vector<std::string> groups;
    ASSERT_TRUE(server.process.waitForLog(R"(http server on 127\.0\.0\.1:(\d+))", &groups));
    writeFile(root / "assets/config/System.xml", R"(<System><entry name="showFps" value="false"/></System>)");
    writeFile(root / "assets/script/logo/logo_widget.lua",
              "local http = HttpHelper:getInstance()\n"
              "http:init(function(key, path) print('downloaded ' .. key) end,\n"
              "          function(key, code) print('failed ' .. key .. ' ' .. code) end)\n"
              "http:download('http://127.0.0.1:" +
                  groups[0] + "/file.bin', 'file.bin')\n");
    std::vector<std::string> args = folderArgs(root);
    args.insert(args.end(), {"--fast", "--frames", "200"});
    RunResult r = runCitadel(args, root);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.outLines, std::vector<std::string>{"downloaded file.bin"}) << r.err;
    EXPECT_EQ(server.stop(), 0);
}
#endif

}  // namespace

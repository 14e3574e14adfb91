// --record and --replay through the real `citadel`: the demo recorded against the dev server, then
// replayed with the server gone, gives the same output and the same pictures; a changed script is
// caught at the first message it sends otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../update/TestHttpServer.h"
#include "E2eSupport.h"

namespace {

using namespace e2e;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The log without the lines that name the snapshot files, which differ between the two runs.
std::vector<std::string> comparableLog(const RunResult& r) {
    std::vector<std::string> out;
    const std::regex snapshot(R"(^citadel: frame \d+: snapshot )");
    for (const auto& line : r.errLines)
        if (!std::regex_search(line, snapshot)) out.push_back(line);
    return out;
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_root.empty());
        fs::copy(fs::path(CITADEL_SOURCE_DIR) / "examples/demo", _root / "assets", fs::copy_options::recursive);
        // No HTTP side: the version check is refused at once, in the recording as in the replay.
        int port = 0;
        const int fd = listenOnLoopback(port);
        ASSERT_GE(fd, 0);
        ::close(fd);
        edit("assets/config/System.xml", "127.0.0.1:18080", "127.0.0.1:" + std::to_string(port));
    }

    // Every occurrence of `from`.
    void edit(const std::string& file, const std::string& from, const std::string& to) {
        const fs::path path = _root / file;
        std::string text = readFile(path);
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        for (; at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
        std::ofstream(path) << text;
    }

    // With `www`, the server's HTTP side serves it and the demo's updater is pointed there.
    void startServer(const fs::path& www = {}) {
        std::vector<std::string> extra;
        if (!www.empty()) extra = {"--http-port", "0", "--http-root", www.string()};
        _server.emplace(_root, extra);
        ASSERT_NE(_server->worldPort, 0) << _server->process.err();
        if (!www.empty()) {
            std::vector<std::string> port;
            ASSERT_TRUE(_server->process.waitForLog(R"(http server on 127\.0\.0\.1:(\d+))", &port));
            const std::string config = readFile(_root / "assets/config/System.xml");
            std::smatch m;
            ASSERT_TRUE(std::regex_search(config, m, std::regex(R"(127\.0\.0\.1:\d+/version)")));
            const std::string refused = m.str().substr(0, m.str().size() - 8);
            edit("assets/config/System.xml", refused, "127.0.0.1:" + port[0]);
        }
        const std::string config = readFile(_root / "assets/config/System.xml");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(config, m, std::regex(R"(name="world_server_port" value="\d*")")));
        edit("assets/config/System.xml", m.str(),
             "name=\"world_server_port\" value=\"" + std::to_string(_server->worldPort) + "\"");
    }

    void stopServer() {
        if (_server) {
            EXPECT_EQ(_server->stop(), 0);
        }
        _server.reset();
    }

    // Each run starts from empty data and cache folders, as the recording did.
    RunResult citadel(const std::string& name, std::vector<std::string> extra) {
        fs::remove_all(_root / "data");
        fs::remove_all(_root / "cache");
        std::vector<std::string> args = folderArgs(_root);
        args.insert(args.end(), extra.begin(), extra.end());
        const fs::path dir = _root / name;
        fs::create_directories(dir);
        return runCitadel(args, dir);
    }

    std::string path(const std::string& name) const { return (_root / name).string(); }

    TempDir _tmp{"citadel-replay"};
    const fs::path _root = _tmp.path();
    std::optional<DevServerProcess> _server;
    const std::string _city = (fs::path(CITADEL_SOURCE_DIR) / "examples/demo/events/city.txt").string();
};

TEST_F(ReplayTest, TheDemoReplaysWithTheServerGoneAsItWasRecorded) {
    // What the HTTP side serves: the next version, and its package with one text changed.
    const fs::path www = _root / "www";
    writeFile(www / "version/android/0.1.0.txt", "0.1.1\r\n");
    std::string strings = readFile(_root / "assets/data/String.xml");
    const std::regex text(R"(key="demo_update_text" value="[^"]*")");
    ASSERT_TRUE(std::regex_search(strings, text));
    strings = std::regex_replace(strings, text, R"(key="demo_update_text" value="Updated for the replay")");
    writeFile(www / "package/android/0.1.1.zip", updatetest::makeZip({{"data/String.xml", strings}}));
    edit("assets/config/System.xml", R"(name="update_sha256" value="true")", R"(name="update_sha256" value="false")");
    startServer(www);
    const RunResult recorded =
        citadel("record", {"--fast", "--frames", "400", "--events", _city, "--record", path("run.trace"),
                           "--snapshot", "245:" + path("rec-245.png"), "--snapshot", "400:" + path("rec-400.png")});
    stopServer();
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_TRUE(recorded.printed("demo: update installed 0.1.1: Updated for the replay")) << recorded.out;
    ASSERT_TRUE(recorded.printed("login: city scene shown")) << recorded.out;
    ASSERT_TRUE(recorded.printed("city: hero card 1 in front (hero_archer)")) << recorded.out;
    struct stat st {};
    ASSERT_EQ(::stat(path("run.trace").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const RunResult replayed = citadel("replay", {"--fast", "--strict", "--replay", path("run.trace"),
                                                  "--snapshot", "245:" + path("rep-245.png"), "--snapshot",
                                                  "400:" + path("rep-400.png")});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out);
    std::vector<std::string> log = comparableLog(replayed);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "citadel: strict: 0 script errors, 0 failed panel loads, 0 silent failures");
    log.pop_back();
    EXPECT_EQ(log, comparableLog(recorded));
    for (const std::string frame : {"245", "400"}) {
        const std::string picture = readFile(_root / ("rec-" + frame + ".png"));
        ASSERT_FALSE(picture.empty()) << "frame " << frame;
        EXPECT_EQ(picture, readFile(_root / ("rep-" + frame + ".png"))) << "frame " << frame;
    }

    // What the trace holds, as the tool prints it: the logins both ways, with stand-ins for the
    // platform's token and the session id.
    const RunResult printed = run({CITADEL_TRACE_BIN, "print", path("run.trace")}, _root / "record");
    ASSERT_EQ(printed.status, 0) << printed.err;
    for (const char* part : {" connection 0 asked 127.0.0.1:", " connection 0 connected",
                                    R"( sent 0 cmd 10001 {)", R"("openkey":"~secret-1~")",
                                    R"( received 0 cmd 10001 {)", R"( sent 1 cmd 10003 {"cmd":10003,"sid":"~secret-2~"})",
                                    "240 event 240 touch began 0:400,400",
                                    " http http://127.0.0.1:", "/version/android/0.1.0.txt result 0 status 200 length 7",
                                    "/package/android/0.1.1.zip result 0 status 200", " hand-over 1 posted at "})
        EXPECT_TRUE(contains(printed.out, part)) << part << "\n" << printed.out;
    EXPECT_FALSE(contains(printed.out, "token-1")) << printed.out;
    EXPECT_FALSE(contains(readFile(_root / "run.trace"), "token-1"));
}

TEST_F(ReplayTest, AScriptThatSendsSomethingElseIsCaughtAtItsFirstMessage) {
    const std::string upgrade = "    say(\"upgrading the %s\", building)\n";
    auto sendOnUpgrade = [&](const std::string& previous, int cmd) {
        const std::string send = "    local m = Amf3Object:create()\n    m:setType(" + std::to_string(cmd) +
                                 ")\n    TcpHelper:sendToGameServer(m)\n";
        edit("assets/script/demo/city.lua", previous, upgrade + send);
        return upgrade + send;
    };
    const std::string sent = sendOnUpgrade(upgrade, 30001);
    startServer();
    const RunResult recorded =
        citadel("record", {"--fast", "--frames", "260", "--events", _city, "--record", path("run.trace")});
    stopServer();
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_TRUE(recorded.printed("city: upgrading the barracks")) << recorded.out;

    sendOnUpgrade(sent, 30003);
    const RunResult replayed = citadel("replay", {"--fast", "--strict", "--replay", path("run.trace")});
    EXPECT_EQ(replayed.status, 1) << replayed.err;
    EXPECT_EQ(replayed.countContaining("replay: frame "), 1u) << replayed.err;
    bool named = false;
    for (const auto& line : replayed.errLines)
        named |= std::regex_match(line, std::regex(R"(replay: frame \d+: connection 1 sent cmd 30003 \{"cmd":30003\}; )"
                                                   R"(the recording sent cmd 30001 \{"cmd":30001\})"));
    EXPECT_TRUE(named) << replayed.err;
    EXPECT_TRUE(replayed.logged("citadel: strict: 0 script errors, 0 failed panel loads, 1 silent failures"))
        << replayed.err;
}

// Without a server: the connect fails in the recording and, from the trace, in the replay. The
// calendar the scripts read is the recording's, a second later.
// The JVM's answers are the trace's: recorded where the activity is not there yet (the desktop side
// always has one), the replay with no JVM finds none either, and calls the trace has no answer for
// are named.
TEST_F(ReplayTest, TheJavaSidesAnswersComeFromTheTrace) {
    writeFile(_root / "assets/script/logo/logo_widget.lua", R"(
WebView:getInstance():openLink("https://example.org/help")
)");
    // The JVM keeps its own signal handling, which AddressSanitizer would take over.
    std::vector<std::string> args = {"/usr/bin/env", "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:detect_leaks=0",
                                     "CITADEL_TEST_NO_ACTIVITY=1", CITADEL_BIN};
    for (const auto& a : folderArgs(_root)) args.push_back(a);
    args.insert(args.end(), {"--fast", "--frames", "5", "--java-classpath", CITADEL_TEST_CLASSES, "--record",
                             path("java.trace")});
    fs::create_directories(_root / "record");
    const RunResult recorded = run(args, _root / "record");
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_TRUE(recorded.printed("java> AppActivity.onNativeLoaded registered=true")) << recorded.out;
    const RunResult printed =
        run({CITADEL_TRACE_BIN, "print", path("java.trace")}, _root / "record");
    EXPECT_TRUE(contains(printed.out, " java com/kestrova/vurn/Vellumir/AppActivity.getInstance "
                                      "()Lcom/kestrova/vurn/Vellumir/AppActivity; answered null"))
        << printed.out;

    const RunResult replayed = citadel("replay", {"--fast", "--replay", path("java.trace"), "--java-classpath",
                                                  CITADEL_TEST_CLASSES});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_TRUE(replayed.logged("citadel: --java-classpath is ignored during a replay: the trace answers for "
                                "the Java side"))
        << replayed.err;
    EXPECT_FALSE(contains(replayed.out, "java> ")) << replayed.out;
    EXPECT_TRUE(replayed.logged("java: com/kestrova/vurn/Vellumir/AppActivity.getInstance()")) << replayed.err;
    EXPECT_FALSE(contains(replayed.err, "AppActivity.openLink")) << replayed.err;

    // A second call the recording never made: the desktop side answers, and it is named.
    writeFile(_root / "assets/script/logo/logo_widget.lua", R"(
WebView:getInstance():openLink("https://example.org/help")
WebView:getInstance():openLink("https://example.org/more")
)");
    const RunResult changed = citadel("changed", {"--fast", "--replay", path("java.trace")});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(changed.countContaining("replay: frame "), 1u) << changed.err;
    EXPECT_TRUE(contains(changed.err, "the Java call com/kestrova/vurn/Vellumir/AppActivity.getInstance "
                                      "()Lcom/kestrova/vurn/Vellumir/AppActivity; has no recorded answer; the "
                                      "desktop side answers"))
        << changed.err;
    EXPECT_TRUE(changed.logged("java: com/kestrova/vurn/Vellumir/AppActivity.openLink(\"https://example.org/more\")"))
        << changed.err;
    EXPECT_FALSE(contains(changed.err, "openLink(\"https://example.org/help\")")) << changed.err;
}

TEST_F(ReplayTest, ACutTraceReplaysToItsEndAndAStrangeOneIsRefused) {
    const fs::path first = _root / "assets/script/logo/logo_widget.lua";
    writeFile(first, readFile(first) + "\nprint('wall clock ' .. os.time() .. ' ' .. os.date('%H:%M:%S') .. ' ' .. "
                                       "os.date('%Y', 0) .. ' ' .. os.time({year = 2000, month = 1, day = 1, hour = 0}))\n");
    const RunResult recorded = citadel("record", {"--fast", "--frames", "90", "--record", path("run.trace")});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_TRUE(recorded.loggedStartingWith("connect to 127.0.0.1:")) << recorded.err;
    ASSERT_NE(recorded.out.find("wall clock "), std::string::npos) << recorded.out;
    std::this_thread::sleep_for(1100ms);
    const RunResult whole = citadel("replay", {"--fast", "--replay", path("run.trace")});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out, recorded.out);
    EXPECT_EQ(whole.errLines, recorded.errLines);

    // The tool's cut keeps the frames asked for; the cut trace replays only those.
    const RunResult cut = run({CITADEL_TRACE_BIN, "cut", path("run.trace"), "1", "40", path("cut.trace")}, _root);
    ASSERT_EQ(cut.status, 0) << cut.err;
    const RunResult printed = run({CITADEL_TRACE_BIN, "print", path("cut.trace")}, _root);
    EXPECT_TRUE(contains(printed.out, "\n40 frame dt ")) << printed.out;
    EXPECT_FALSE(contains(printed.out, "\n41 frame dt ")) << printed.out;

    const std::string bytes = readFile(_root / "run.trace");
    writeFile(_root / "half.trace", bytes.substr(0, bytes.size() / 2));
    std::string newer = bytes;
    newer[8] = 3;
    writeFile(_root / "newer.trace", newer);
    const RunResult half = citadel("half", {"--fast", "--replay", path("half.trace")});
    EXPECT_EQ(half.status, 0) << half.err;
    EXPECT_EQ(half.countContaining("replay: the trace " + path("half.trace") + " is cut after frame "), 1u)
        << half.err;

    struct Refused {
        std::vector<std::string> args;
        std::string line;
    } refused[] = {
        {{"--replay", path("newer.trace")},
         "citadel: the trace " + path("newer.trace") + " is a trace of version 3; this citadel reads version 2"},
        {{"--replay", path("run.trace"), "--events", _city},
         "citadel: --events cannot be used with --replay: a replay's events are the recorded ones"},
        {{"--replay", path("run.trace"), "--record", path("again.trace")},
         "citadel: --record cannot be used with --replay"},
    };
    for (const auto& c : refused) {
        const RunResult r = citadel("refused", c.args);
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_EQ(r.errLines, std::vector<std::string>{c.line});
    }
}

// A package over the limit lies beside the trace under its digest; a replay without it ends at that
// transfer with one line.
TEST_F(ReplayTest, ALargeBodyLiesBesideTheTrace) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "under a sanitizer on a loaded machine the replay can end before the slow unpack "
                    "of this package hands over its result";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "under a sanitizer on a loaded machine the replay can end before the slow unpack "
                    "of this package hands over its result";
#endif
#endif
    updatetest::HttpServer http;
    std::mt19937 random(3);
    std::string noise(1536 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string package =
        updatetest::makeZip({{"res/noise.bin", noise}, {"data/String.xml", readFile(_root / "assets/data/String.xml")}});
    http.route("/v/android/0.1.0.txt", updatetest::Route(200, "0.1.1"));
    http.route("/p/android/0.1.1.zip", updatetest::Route(200, package));
    const std::string config = readFile(_root / "assets/config/System.xml");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(config, m, std::regex(R"((http://127\.0\.0\.1:\d+)/version)")));
    edit("assets/config/System.xml", m[1].str() + "/version/%s/%s.txt", http.url("/v/%s/%s.txt"));
    edit("assets/config/System.xml", m[1].str() + "/package/%s/%s.zip", http.url("/p/%s/%s.zip"));
    edit("assets/config/System.xml", R"(name="update_sha256" value="true")", R"(name="update_sha256" value="false")");

    const RunResult recorded = citadel("record", {"--fast", "--frames", "120", "--record", path("run.trace")});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_TRUE(recorded.printed("demo: update found 0.1.1")) << recorded.out;
    std::vector<fs::path> beside;
    for (const auto& entry : fs::directory_iterator(_root / "run.trace.bodies")) beside.push_back(entry.path());
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_EQ(readFile(beside[0]), package);
    EXPECT_EQ(beside[0].filename().string().size(), 64u);

    const RunResult replayed = citadel("replay", {"--fast", "--replay", path("run.trace")});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out);

    fs::remove_all(_root / "run.trace.bodies");
    const RunResult missing = citadel("missing", {"--fast", "--replay", path("run.trace")});
    EXPECT_EQ(missing.status, 0) << missing.err;
    EXPECT_EQ(missing.countContaining("replay: the body of " + http.url("/p/android/0.1.1.zip") +
                                      " is not beside the trace ("),
              1u)
        << missing.err;
}

}  // namespace

// The getting-started tutorial, checked against the game it builds: every file the text shows is the
// file in examples/hello/, and running that game prints what the text says it prints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "E2eSupport.h"

namespace {

using namespace e2e;

const fs::path kDoc = fs::path(CITADEL_SOURCE_DIR) / "docs/getting-started.md";
const fs::path kGame = fs::path(CITADEL_SOURCE_DIR) / "examples/hello";

// The fenced blocks of the tutorial, each under the line that names it ("File `PATH`:" or a line
// ending in a colon, such as "You should see on standard output:").
std::map<std::string, std::string> blocks(const std::string& text) {
    std::map<std::string, std::string> out;
    std::vector<std::string> lines = splitLines(text);
    std::string title;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("```", 0) != 0) {
            if (!line.empty()) title = line;
            continue;
        }
        std::string body;
        for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) body += lines[i] + "\n";
        out[title] = body;
        title.clear();
    }
    return out;
}

TEST(Tutorial, EveryFileItShowsIsTheExampleGame) {
    const auto shown = blocks(readFile(kDoc));
    const std::regex file("^File `([^`]+)`:$");
    // A later step may add lines to a file shown earlier; the file is then the two, a blank line between.
    const std::regex addition("Add at the end of `([^`]+)`:$");
    std::map<std::string, std::string> additions;
    for (const auto& [title, body] : shown) {
        std::smatch m;
        if (std::regex_search(title, m, addition)) additions[m[1].str()] = body;
    }
    std::set<std::string> inText;
    for (const auto& [title, body] : shown) {
        std::smatch m;
        if (!std::regex_match(title, m, file)) continue;
        inText.insert(m[1].str());
        std::string whole = body;
        if (additions.count(m[1].str())) whole += "\n" + additions.at(m[1].str());
        EXPECT_EQ(whole, readFile(kGame / m[1].str()))
            << m[1] << " differs between the tutorial and examples/hello";
    }
    for (const auto& [path, body] : additions)
        EXPECT_TRUE(inText.count(path)) << "lines are added to " << path << ", which the text never shows";
    // A file of the example that the text never shows is a step a reader cannot follow.
    std::set<std::string> inGame;
    for (const auto& entry : fs::recursive_directory_iterator(kGame))
        if (entry.is_regular_file()) inGame.insert(fs::relative(entry.path(), kGame).generic_string());
    EXPECT_EQ(inText, inGame);
}

TEST(Tutorial, TheGamePrintsWhatTheTutorialSays) {
    const auto shown = blocks(readFile(kDoc));
    const std::string firstRun =
        "Script `print` goes to standard output, the engine's log to standard error:";
    const std::string pressed = "You should see on standard output:";
    ASSERT_TRUE(shown.count(firstRun));
    ASSERT_TRUE(shown.count(pressed));
    TempDir tmp("citadel-tutorial");
    const std::vector<std::string> folders = {"--assets", kGame.string(),
                                              "--data",   (tmp.path() / "data").string(),
                                              "--cache",  (tmp.path() / "cache").string()};
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.begin(), folders.begin(), folders.end());
        return extra;
    };
    RunResult r = runCitadel(with({"--frames", "60"}), tmp.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, shown.at(firstRun));

    r = runCitadel(with({"--events", (kGame / "events.txt").string(), "--strict"}), tmp.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, shown.at(pressed));
    ASSERT_FALSE(r.errLines.empty());
    EXPECT_EQ(r.errLines.back(), "citadel: strict: 0 script errors, 0 failed panel loads, 0 silent failures");
}

// The online step: the game logs in through the dev server and prints its reply; with no server the
// world-server login fails with an empty "content" and the log names the refusal.
TEST(Tutorial, TheOnlineStepLogsInThroughTheDevServer) {
    const auto shown = blocks(readFile(kDoc));
    const std::string online = "The game prints on standard output:";
    ASSERT_TRUE(shown.count(online));
    TempDir tmp("citadel-tutorial-online");
    DevServerProcess server(tmp.path(), {"--replies", (kGame / "replies.json").string()});
    ASSERT_NE(server.worldPort, 0) << server.process.err();

    // The example's copy, pointed at a world port: the dev server's free one, or one nobody listens on.
    const fs::path game = tmp.path() / "hello";
    fs::copy(kGame, game, fs::copy_options::recursive);
    const std::string config = readFile(kGame / "config/System.xml");
    const std::regex portEntry(R"(<entry name="world_server_port" value="[0-9]+"/>)");
    ASSERT_TRUE(std::regex_search(config, portEntry));
    auto runOn = [&](int port) {
        writeFile(game / "config/System.xml",
                  std::regex_replace(config, portEntry,
                                     "<entry name=\"world_server_port\" value=\"" + std::to_string(port) + "\"/>"));
        fs::remove_all(tmp.path() / "data");
        return runCitadel({"--assets", game.string(), "--data", (tmp.path() / "data").string(), "--cache",
                           (tmp.path() / "cache").string(), "--events", (game / "online.txt").string(),
                           "--strict"},
                          tmp.path());
    };
    const std::string clean = "citadel: strict: 0 script errors, 0 failed panel loads, 0 silent failures";

    RunResult r = runOn(server.worldPort);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, shown.at(online)) << r.err;
    ASSERT_FALSE(r.errLines.empty());
    EXPECT_EQ(r.errLines.back(), clean);
    EXPECT_EQ(server.stop(), 0);
    EXPECT_NE(server.process.err().find("recv cmd=20001"), std::string::npos) << server.process.err();

    int closedPort = 0;
    const int fd = listenOnLoopback(closedPort);
    ASSERT_GE(fd, 0);
    ::close(fd);
    r = runOn(closedPort);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.printed("online: world server login failed: ")) << r.out;
    EXPECT_TRUE(r.logged("connect to 127.0.0.1:" + std::to_string(closedPort) + " failed: Connection refused"))
        << r.err;
    ASSERT_FALSE(r.errLines.empty());
    EXPECT_EQ(r.errLines.back(), clean);
}

}  // namespace

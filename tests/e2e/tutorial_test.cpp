// The getting-started tutorial, checked against the game it builds: every file the text shows is the
// file in examples/hello/, and running that game prints what the text says it prints.
#include <gtest/gtest.h>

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
    std::set<std::string> inText;
    for (const auto& [title, body] : shown) {
        std::smatch m;
        if (!std::regex_match(title, m, file)) continue;
        inText.insert(m[1].str());
        EXPECT_EQ(body, readFile(kGame / m[1].str()))
            << m[1] << " differs between the tutorial and examples/hello";
    }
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

}  // namespace

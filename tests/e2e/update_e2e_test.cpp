// Resource updates through the real `citadel` against an HTTP server of the test's own, over several
// runs on one data folder, some of them killed mid-way.
#include <gtest/gtest.h>
#include <signal.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "../update/TestHttpServer.h"
#include "E2eSupport.h"

namespace {

using namespace e2e;
using updatetest::HttpServer;
using updatetest::makeZip;
using updatetest::Route;
using updatetest::ZipEntry;

// The first script starts an update and prints each of its events.
constexpr const char* kScript = R"lua(
local events = SceneManager:getInstance()
events:registerEvent(EVENT_FOUND_NEW_VERSION, function(p) print("update: new " .. p:getStringValue("version")) end)
events:registerEvent(EVENT_UPGRADE_SUCCESS, function(p)
    print("update: success " .. LocaleStringManager:getInstance():getLocaleString("greeting"))
end)
events:registerEvent(EVENT_UPGRADE_ERROR, function(p) print("update: error " .. p:getIntValue("error")) end)
local upgrade = UpgradeManager:getInstance()
print("update: local " .. upgrade:getLocalVersion() .. " remote " .. upgrade:getRemoteVersion())
upgrade:start()
)lua";

class UpdateE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_root.empty());
        writeFile(_root / "assets/config/System.xml", "<system><entry name=\"versionUrl\" value=\"" +
                                                          _server.url("/v/%s/%s.txt") +
                                                          "\"/><entry name=\"packageUrl\" value=\"" +
                                                          _server.url("/p/%s/%s.zip") + "\"/></system>");
        writeFile(_root / "assets/data/String.xml",
                  "<strings><string key=\"greeting\" value=\"packaged\"/></strings>");
        writeFile(_root / "assets/script/logo/logo_widget.lua", kScript);
    }
    // The command line of `citadel` on the test's folders, run until it is stopped.
    std::vector<std::string> command(const std::string& appVersion = "0.9") const {
        std::vector<std::string> a = folderArgs(_root);
        a.insert(a.begin(), CITADEL_BIN);
        a.insert(a.end(), {"--app-version", appVersion, "--seconds", "30"});
        return a;
    }
    // One run until its script printed `pattern`, then a clean stop; what it wrote.
    RunResult runUntil(const std::string& pattern, const std::string& appVersion = "0.9") const {
        ChildProcess child(command(appVersion), _root / "out.txt", _root / "err.txt");
        EXPECT_TRUE(child.waitForOutput(pattern)) << child.out() << child.err();
        child.signal(SIGTERM);
        return child.wait();
    }
    // The value of `key` in the key-value store, "" when absent.
    std::string stored(const std::string& key) const {
        const std::string text = readFile(_root / "data/keyvalue.xml");
        std::smatch m;
        if (std::regex_search(text, m, std::regex("key=\"" + key + "\" value=\"([^\"]*)\""))) return m[1];
        return "";
    }
    fs::path download() const { return _root / "data/download"; }

    // Keys and files agree: the current version is set only when every file is unpacked, and the
    // downloaded version only while the complete package lies in the download folder.
    void expectConsistent(const std::string& when, const std::string& package,
                          const std::vector<ZipEntry>& entries) {
        const std::string current = stored("current-version-code");
        const std::string downloaded = stored("downloaded-version-code");
        EXPECT_TRUE(current.empty() || current == "1.0.1") << when;
        EXPECT_TRUE(downloaded.empty() || downloaded == "1.0.1") << when;
        if (downloaded == "1.0.1") {
            EXPECT_EQ(readFile(download() / "gantry-update-temp-package.zip"), package) << when;
        }
        if (current == "1.0.1") {
            for (const ZipEntry& e : entries)
                EXPECT_EQ(readFile(download() / e.name), e.data) << when << e.name;
        }
    }

    TempDir _tmp{"citadel-update-e2e"};
    const fs::path _root = _tmp.path();
    HttpServer _server;
};

TEST_F(UpdateE2ETest, UpdateChangesAStringAndLaterRunsFindNothingNewer) {
    _server.route("/v/android/0.9.txt", Route(200, "1.0.1\r\n"));
    _server.route("/v/android/1.0.1.txt", Route(200, "1.0.1\r\n"));
    _server.route("/p/android/1.0.1.zip",
                  Route(200, makeZip({{"data/String.xml",
                                       "<strings><string key=\"greeting\" value=\"updated\"/></strings>"}})));
    RunResult first = runUntil("update: (success|error)");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(first.printed("update: local 0.9 remote ")) << first.out;
    EXPECT_TRUE(first.printed("update: new 1.0.1")) << first.out;
    EXPECT_TRUE(first.printed("update: success updated")) << first.out << first.err;
    EXPECT_TRUE(first.logged("there is a new version: 1.0.1"));
    EXPECT_EQ(stored("current-version-code"), "1.0.1");
    EXPECT_FALSE(fs::exists(download() / "gantry-update-temp-package.zip"));

    RunResult second = runUntil("update: (success|error)");
    EXPECT_TRUE(second.printed("update: local 1.0.1 remote 1.0.1")) << second.out;
    EXPECT_TRUE(second.printed("update: error 2")) << second.out;
    EXPECT_TRUE(second.logged("there is not new version"));
    EXPECT_EQ(_server.requests("/p/android/1.0.1.zip"), 1);

    // A newer application build drops the downloaded resources at launch.
    RunResult third = runUntil("update: (success|error)", "1.0.2");
    EXPECT_TRUE(third.printed("update: local 1.0.2 remote ")) << third.out;
    EXPECT_TRUE(third.logged("destroyStoragePath 0"));
    EXPECT_FALSE(fs::exists(download() / "data/String.xml"));
    EXPECT_TRUE(fs::is_directory(download()));
}

TEST_F(UpdateE2ETest, KilledAnywhereTheKeysStayConsistent) {
    // Many entries of incompressible bytes: the download takes a while and the unpacking has steps.
    std::mt19937 random(7);
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 300; ++i) {
        std::string data(1500, '\0');
        for (char& c : data) c = static_cast<char>(random());
        entries.push_back({"res/f" + std::to_string(i) + ".bin", data});
    }
    entries.push_back({"data/String.xml", "<strings><string key=\"greeting\" value=\"updated\"/></strings>"});
    const std::string package = makeZip(entries);
    _server.route("/v/android/0.9.txt", Route(200, "1.0.1"));
    _server.route("/p/android/1.0.1.zip", Route(200, package).slow(1));

    const std::vector<std::pair<std::string, std::string>> kills = {
        {"during the download", "downloading\\.\\.\\. [3-9][0-9]%"},
        {"after the download", "succeed downloading package"},
        {"while unpacking", "start uncompressing"},
        {"right after unpacking", "end uncompressing"},
    };
    for (const auto& [when, pattern] : kills) {
        ChildProcess child(command(), _root / "out.txt", _root / "err.txt");
        ASSERT_TRUE(child.waitForLog(pattern)) << when << child.err();
        child.signal(SIGKILL);
        child.wait();
        expectConsistent(when, package, entries);
    }
    // A run left alone completes the update, whatever the earlier runs left behind.
    ChildProcess last(command(), _root / "out.txt", _root / "err.txt");
    ASSERT_TRUE(last.waitForOutput("update: (success|error)")) << last.err();
    last.signal(SIGTERM);
    last.wait();
    if (stored("current-version-code") != "1.0.1") {
        // The run killed right after unpacking may have unpacked all: then a run finds nothing newer.
        ADD_FAILURE() << "the update did not complete: " << last.out();
    }
    EXPECT_EQ(stored("current-version-code"), "1.0.1");
    EXPECT_EQ(stored("downloaded-version-code"), "");
    expectConsistent("at the end", package, entries);
}

}  // namespace

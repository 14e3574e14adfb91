// Resource updates through the real `citadel` against an HTTP server of the test's own, over several
// runs on one data folder, some of them killed mid-way.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>

#include <chrono>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../update/TestHttpServer.h"
#include "E2eSupport.h"

namespace {

using namespace e2e;
using updatetest::FullListenQueue;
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
        configure(_server.url("/v/%s/%s.txt"), _server.url("/p/%s/%s.zip"));
        writeFile(_root / "assets/data/String.xml",
                  "<strings><string key=\"greeting\" value=\"packaged\"/></strings>");
        writeFile(_root / "assets/script/logo/logo_widget.lua", kScript);
    }
    void configure(const std::string& versionUrl, const std::string& packageUrl) const {
        writeFile(_root / "assets/config/System.xml",
                  "<system><entry name=\"versionUrl\" value=\"" + versionUrl +
                      "\"/><entry name=\"packageUrl\" value=\"" + packageUrl + "\"/></system>");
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
        // A package under its name is a whole one, whatever the keys say.
        if (fs::exists(download() / "gantry-update-temp-package.zip")) {
            EXPECT_TRUE(readFile(download() / "gantry-update-temp-package.zip") == package) << when;
        }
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
    // Initialised from `_tmp`, so it has to stay declared after it.
    const fs::path _root = _tmp.path();
    HttpServer _server;
};

TEST_F(UpdateE2ETest, UpdateChangesAStringAndLaterRunsFindNothingNewer) {
    // The line end must not become part of the version: the stored key is compared with exactly
    // "1.0.1" below.
    _server.route("/v/android/0.9.txt", Route(200, "1.0.1\r\n"));
    // The file asked for is named after the local version. The second run starts at 1.0.1, and an
    // answer equal to its own version means nothing newer.
    _server.route("/v/android/1.0.1.txt", Route(200, "1.0.1\r\n"));
    _server.route("/p/android/1.0.1.zip",
                  Route(200, makeZip({{"data/String.xml",
                                       "<strings><string key=\"greeting\" value=\"updated\"/></strings>"}})));
    // Waiting for either outcome lets a failed update reach the checks below at once, with its
    // output, and not only when the wait gives up.
    RunResult first = runUntil("update: (success|error)");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(first.printed("update: local 0.9 remote ")) << first.out;
    EXPECT_TRUE(first.printed("update: new 1.0.1")) << first.out;
    // The script looks the greeting up inside the success handler, so "updated" in place of
    // "packaged" shows that the new strings are already loaded when the event is sent.
    EXPECT_TRUE(first.printed("update: success updated")) << first.out << first.err;
    EXPECT_TRUE(first.logged("there is a new version: 1.0.1"));
    EXPECT_EQ(stored("current-version-code"), "1.0.1");
    EXPECT_FALSE(fs::exists(download() / "gantry-update-temp-package.zip"));

    RunResult second = runUntil("update: (success|error)");
    // The local version now comes from the store, not from `--app-version 0.9`. The script prints
    // this line before it calls `start()`, so the remote version too was kept from the first run.
    EXPECT_TRUE(second.printed("update: local 1.0.1 remote 1.0.1")) << second.out;
    EXPECT_TRUE(second.printed("update: error 2")) << second.out;
    EXPECT_TRUE(second.logged("there is not new version"));
    // One request after two runs: the second did not fetch the package again.
    EXPECT_EQ(_server.requests("/p/android/1.0.1.zip"), 1);

    // A newer application build drops the downloaded resources at launch.
    RunResult third = runUntil("update: (success|error)", "1.0.2");
    // The build's 1.0.2 is above the stored 1.0.1, so the build's version counts. Keeping the old
    // download would let 1.0.1 files stand in for those of the newer build.
    EXPECT_TRUE(third.printed("update: local 1.0.2 remote ")) << third.out;
    EXPECT_TRUE(third.logged("destroyStoragePath 0"));
    EXPECT_FALSE(fs::exists(download() / "data/String.xml"));
    EXPECT_TRUE(fs::is_directory(download()));
}

// An update may carry its own configuration; the first run of a newer application drops the update and
// must check the address of its own packaged configuration, not the dropped one's.
TEST_F(UpdateE2ETest, NewerApplicationChecksWithItsPackagedConfiguration) {
    const std::string oldConfig = "<system><entry name=\"versionUrl\" value=\"" +
                                  _server.url("/old/%s/%s.txt") + "\"/><entry name=\"packageUrl\" value=\"" +
                                  _server.url("/old/%s/%s.zip") + "\"/></system>";
    _server.route("/v/android/0.9.txt", Route(200, "1.0.1"));
    _server.route("/p/android/1.0.1.zip", Route(200, makeZip({{"config/System.xml", oldConfig}})));
    RunResult first = runUntil("update: (success|error)");
    ASSERT_TRUE(first.printed("update: success packaged")) << first.out << first.err;
    ASSERT_EQ(readFile(download() / "config/System.xml"), oldConfig);

    _server.route("/v/android/1.0.2.txt", Route(200, "1.0.2"));
    RunResult second = runUntil("update: (success|error)", "1.0.2");
    EXPECT_TRUE(second.logged("destroyStoragePath 0")) << second.err;
    EXPECT_TRUE(second.printed("update: error 2")) << second.out << second.err;
    EXPECT_EQ(_server.requests("/v/android/1.0.2.txt"), 1);
    EXPECT_EQ(_server.requests("/old/android/1.0.2.txt"), 0);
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
    EXPECT_FALSE(fs::exists(download() / "gantry-update-temp-package.zip.part"));
}

// A kill at any step of installing a package leaves, for the next run, the packaged files or the
// update's, never a mix: the test hook makes `citadel` kill itself at each step in turn.
TEST_F(UpdateE2ETest, AKillAtAnyStepOfTheInstallLeavesTheOldFilesOrTheNew) {
    writeFile(_root / "assets/script/logo/logo_widget.lua", std::string(kScript) + R"lua(
local strings = io.open(engine.FileUtils:getInstance():fullPathForFilename("data/String.xml")):read("*a")
print("state: remote " .. upgrade:getRemoteVersion() .. " greeting " .. strings:match('value="(%w+)"'))
)lua");
    const std::vector<ZipEntry> entries = {
        {"data/String.xml", "<strings><string key=\"greeting\" value=\"updated\"/></strings>"},
        {"res/a.bin", "a"},
        {"res/b.bin", "b"},
        {"res/deep/c.bin", "c"},
        {"script/extra.lua", "-- extra"},
    };
    const std::string package = makeZip(entries);
    struct Case {
        const char* step;
        bool updated;  // what the next run finds
    } cases[] = {
        {"unpacking", false}, {"staged", true}, {"moving", true}, {"moved", true}, {"keys", true},
    };
    for (const Case& c : cases) {
        fs::remove_all(_root / "data");
        _server.route("/v/android/0.9.txt", Route(200, "1.0.1"));
        _server.route("/p/android/1.0.1.zip", Route(200, package));
        std::vector<std::string> argv = command();
        argv.insert(argv.begin(), {"/usr/bin/env", std::string("CITADEL_TEST_HOOK_KILL_AT=") + c.step});
        ChildProcess killed(argv, _root / "out.txt", _root / "err.txt");
        const RunResult first = killed.wait();
        ASSERT_EQ(first.signal, SIGKILL) << c.step << first.err;

        // The next launch, with the server offering nothing.
        _server.route("/v/android/0.9.txt", Route(404));
        _server.route("/v/android/1.0.1.txt", Route(404));
        const RunResult next = runUntil("state: ");
        const std::string state = c.updated ? "state: remote 1.0.1 greeting updated"
                                            : "state: remote  greeting packaged";
        EXPECT_TRUE(next.printed(state)) << c.step << next.out << next.err;
        EXPECT_TRUE(next.logged(c.updated ? "finishing the update to 1.0.1"
                                          : "removing an update that was not unpacked completely"))
            << c.step;
        for (const ZipEntry& e : entries) {
            if (c.updated) {
                EXPECT_EQ(readFile(download() / e.name), e.data) << c.step << " " << e.name;
            } else {
                EXPECT_FALSE(fs::exists(download() / e.name)) << c.step << " " << e.name;
            }
        }
        EXPECT_EQ(stored("current-version-code"), c.updated ? "1.0.1" : "") << c.step;
        EXPECT_FALSE(fs::exists(download() / "gantry-update-staging")) << c.step;
        if (c.updated) {
            EXPECT_EQ(stored("downloaded-version-code"), "") << c.step;
            EXPECT_FALSE(fs::exists(download() / "gantry-update-temp-package.zip")) << c.step;
        } else {
            expectConsistent(c.step, package, entries);
        }
    }
}

// The version check runs inside the launch: a server that never completes the connection or trickles
// its answer fails it in bounded time and the game goes on.
TEST_F(UpdateE2ETest, ASilentOrTricklingUpdateServerDoesNotHoldTheLaunch) {
    FullListenQueue silent;
    _server.route("/v/android/0.9.txt", Route(200, std::string(200, '1')).trickled(1, 500));
    for (const std::string& versionUrl : {silent.url("/v/%s/%s.txt"), _server.url("/v/%s/%s.txt")}) {
        configure(versionUrl, _server.url("/p/%s/%s.zip"));
        const auto start = std::chrono::steady_clock::now();
        RunResult r = runUntil("update: (success|error)");
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << versionUrl;
        EXPECT_TRUE(r.printed("update: error 1")) << versionUrl << r.out;
        EXPECT_TRUE(r.logged("can not get version file content, error code is 28")) << versionUrl << r.err;
        EXPECT_EQ(r.status, 0) << versionUrl;
    }
}

// SIGTERM ends the run at once, whether the launch waits on the version check or a worker on the package.
TEST_F(UpdateE2ETest, SigtermEndsTheRunDuringATransfer) {
    const Route trickle = Route(200, std::string(200, '1')).trickled(1, 500);
    struct Case {
        const char* name;
        std::string version;
        Route package;
        std::string path;  // the request in progress when the signal comes
    } cases[] = {
        {"version check", "", trickle, "/v/android/0.9.txt"},
        {"package download", "1.0.1", trickle, "/p/android/1.0.1.zip"},
    };
    for (const Case& c : cases) {
        _server.route("/v/android/0.9.txt", c.version.empty() ? trickle : Route(200, c.version));
        _server.route("/p/android/1.0.1.zip", c.package);
        const int before = _server.requests(c.path);
        ChildProcess child(command(), _root / "out.txt", _root / "err.txt");
        for (int i = 0; i < 300 && _server.requests(c.path) == before; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_GT(_server.requests(c.path), before) << c.name;
        child.signal(SIGTERM);
        const auto start = std::chrono::steady_clock::now();
        RunResult r = child.wait(20s);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.name;
        EXPECT_EQ(r.status, 0) << c.name << r.err;
    }
}

}  // namespace

#ifdef CITADEL_DEVSERVER_BIN
namespace {

// libcurl may call this several times for one body, so it appends. The data has no terminating
// zero, hence the explicit length. Returning anything but the number of bytes received makes
// libcurl abort the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One request with libcurl: the status (0 when the transfer failed) and the body.
std::pair<long, std::string> fetch(const std::string& url, bool head = false) {
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // By default libcurl would fold `/../secret.txt` into `/secret.txt` itself, and the server
    // would never see the dots.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);  // send "/../" as it stands
    curl_easy_setopt(curl, CURLOPT_NOBODY, head ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    long status = 0;
    // A 404 is still a completed transfer for libcurl, so its status is returned like any other.
    // Only failures such as a refused connection or the 10 second limit leave the 0.
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return {status, body};
}

std::string sha256Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    // Each byte gives two lower-case digits, high half first: 0xa7 gives 10 and 7, so "a7". The 32
    // bytes of a SHA-256 digest make 64 characters.
    for (unsigned i = 0; i < len; ++i) hex += {kHex[digest[i] >> 4], kHex[digest[i] & 15]};
    return hex;
}

class DevServerHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_root.empty());
        writeFile(_root / "www/version/android/0.9.txt", "1.0.1\r\n");
        writeFile(_root / "www/pic/a b.png", "PNGDATA");
        // This file lies next to `www`, one level above the served root, and the link below points
        // at that same level. Its content, "outside", is what must not turn up in an answer.
        writeFile(_root / "secret.txt", "outside");
        fs::create_directory_symlink(_root, _root / "www/escape");
    }
    // Port 0 lets the system choose a free port, so the number is known only from the log.
    // `groups[0]` is the first capture, the digits alone. A result of 0 means the line never came,
    // so callers check for a port above 0.
    int start(DevServerProcess& server) {
        std::vector<std::string> groups;
        if (!server.process.waitForLog(R"(http server on 127\.0\.0\.1:(\d+))", &groups)) return 0;
        return std::stoi(groups[0]);
    }
    std::vector<std::string> httpArgs() const {
        return {"--http-port", "0", "--http-root", (_root / "www").string()};
    }

    TempDir _tmp{"citadel-devhttp-e2e"};
    const fs::path _root = _tmp.path();
};

TEST_F(DevServerHttpTest, ServesTheFilesOfItsRootAndNothingElse) {
    DevServerProcess server(_root, httpArgs());
    const int port = start(server);
    ASSERT_GT(port, 0) << server.process.err();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    struct Case {
        std::string path;
        long status;
        std::string body;
    } cases[] = {
        {"/version/android/0.9.txt", 200, "1.0.1\r\n"},
        {"/pic/a%20b.png?x=1", 200, "PNGDATA"},
        {"/version/android/1.0.txt", 404, ""},
        {"/version", 404, ""},  // a folder is not listed
        {"/../secret.txt", 404, ""},
        {"/pic/%2e%2e/%2e%2e/secret.txt", 404, ""},
        {"/escape/secret.txt", 404, ""},  // a link out of the root
    };
    // `%2e` is an encoded dot, so `/pic/%2e%2e/%2e%2e/secret.txt` decodes to two steps up from
    // `www/pic`, right beside `www`. It must fail just like the plain dots.
    for (const Case& c : cases) {
        auto [status, body] = fetch(base + c.path);
        EXPECT_EQ(status, c.status) << c.path;
        if (c.status == 200) {
            EXPECT_EQ(body, c.body) << c.path;
        }
        // Checked for every case, so content leaking out in the body of a 404 would be noticed
        // too.
        EXPECT_EQ(body.find("outside"), std::string::npos) << c.path;
    }
    // A HEAD request must report the same status as the GET above.
    EXPECT_EQ(fetch(base + "/pic/a%20b.png", true).first, 200);
    EXPECT_EQ(server.stop(), 0);
}

TEST_F(DevServerHttpTest, OptionsComeInPairs) {
    // Each list lacks its partner: a port without a root, a root without a port, a rate without
    // either. The server must refuse to start, with exit status 2.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--http-port", "0"}, std::vector<std::string>{"--http-root", "x"},
          std::vector<std::string>{"--http-rate", "100"}}) {
        std::vector<std::string> argv{CITADEL_DEVSERVER_BIN, "--world-port", "0", "--game-port", "0"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        EXPECT_EQ(run(argv, _root).status, 2) << extra[0];
    }
}

// The way a game team tries an update: packages and their digests on the dev server, the digest check on.
TEST_F(DevServerHttpTest, DigestCheckedUpdateFromTheDevServer) {
    const std::string zip =
        makeZip({{"data/String.xml", "<strings><string key=\"greeting\" value=\"updated\"/></strings>"}});
    writeFile(_root / "www/package/android/1.0.1.zip", zip);
    // The digest file is named after the package plus `.sha256` and holds the digest, two spaces
    // and the file name, as `sha256sum` prints it.
    writeFile(_root / "www/package/android/1.0.1.zip.sha256", sha256Hex(zip) + "  1.0.1.zip\n");
    std::vector<std::string> extra = httpArgs();
    extra.insert(extra.end(), {"--http-rate", "4000"});  // a throttled transfer arrives whole
    DevServerProcess server(_root, extra);
    const int port = start(server);
    ASSERT_GT(port, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    // Written only after the server has started, because the addresses contain the port it was
    // given.
    writeFile(_root / "assets/config/System.xml",
              "<system><entry name=\"versionUrl\" value=\"" + base + "/version/%s/%s.txt\"/>" +
                  "<entry name=\"packageUrl\" value=\"" + base + "/package/%s/%s.zip\"/>" +
                  "<entry name=\"update_sha256\" value=\"true\"/></system>");
    writeFile(_root / "assets/data/String.xml",
              "<strings><string key=\"greeting\" value=\"packaged\"/></strings>");
    writeFile(_root / "assets/script/logo/logo_widget.lua", kScript);
    std::vector<std::string> argv = folderArgs(_root);
    argv.insert(argv.begin(), CITADEL_BIN);
    argv.insert(argv.end(), {"--app-version", "0.9", "--seconds", "30"});
    ChildProcess child(argv, _root / "out.txt", _root / "err.txt");
    EXPECT_TRUE(child.waitForOutput("update: success updated")) << child.out() << child.err();
    child.signal(SIGTERM);
    child.wait();
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
#endif

/*
 * Runs AssetsManager through whole updates against a local HTTP server and checks its reports, log
 * lines, stored version keys and installed files. A test sets routes for the version file and the
 * package, then calls update(), which makes the version check on the calling thread and leaves the
 * download and unpacking to a worker. Reports reach the listener while engine frames run, so the
 * tests pump frames until a final report has come and the updater is free. Table tests reuse one
 * updater and one server, and therefore clear the reports, and where needed the keys and files,
 * before each case.
 */
#include "update/AssetsManager.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "UpdateTestSupport.h"
#include "data/SystemManager.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"

using namespace updatetest;
using namespace std::chrono_literals;

namespace {

// Every report the updater makes, in order, as text ("new 1.0.1", "progress 50", "error 1", "success").
class RecordingListener : public AssetsListener {
public:
    std::vector<std::string> reports;
    // Kept apart from reports, whose exact contents are compared: the number of progress calls
    // depends on how the transfer is cut up.
    std::vector<int> percents;
    std::function<void()> onFinal;  // runs inside the error or success report
    void _onError(int code) override {
        reports.push_back("error " + std::to_string(code));
        // Called after the report is stored, so the callback already finds it in reports.
        if (onFinal) onFinal();
    }
    void _onProgress(int percent, double, double) override { percents.push_back(percent); }
    void _onNewVersion(std::string version) override { reports.push_back("new " + version); }
    void _onSuccess() override {
        reports.push_back("success");
        if (onFinal) onFinal();
    }
    // Looks at the last report only. A final report left from an earlier run would make this true
    // at once, so reports must be cleared before the next update.
    bool finished() const {
        return !reports.empty() && (reports.back() == "success" || reports.back().rfind("error", 0) == 0);
    }
};

// Each byte gives two lower-case digits, high half first: 0xaf becomes "af", and the 32-byte
// digest 64 characters.
std::string sha256Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
    std::string hex;
    static const char kHex[] = "0123456789abcdef";
    for (unsigned i = 0; i < len; ++i) hex += {kHex[digest[i] >> 4], kHex[digest[i] & 15]};
    return hex;
}

// "script/" has no entry of its own, so the unpacker has to create that folder for main.lua; the
// log test expects the line for it.
const std::vector<ZipEntry> kPackage = {
    {"data/", ""},
    {"data/hero/", ""},
    {"data/String.xml", "<strings/>"},
    {"data/hero/Formation.xml", "<formations/>"},
    {"script/main.lua", "print('updated')"},
};

class AssetsManagerTest : public UpdateTest {
protected:
    // The base set-up must come first: it resets the engine and sets the resource root under which
    // loadConfig() writes its file. Digest checking starts switched off.
    void SetUp() override {
        UpdateTest::SetUp();
        _storage = _root / "data" / "download";
        fs::create_directories(_storage);
        loadConfig("false");
    }
    // Takes the text "true" or "false". The digest test calls it a second time after SetUp(), so
    // FileUtils' cached entries are purged between writing the file and loading it.
    void loadConfig(const std::string& digest) {
        writeFile(_root / "assets/config/System.xml",
                  "<system><entry name=\"update_sha256\" value=\"" + digest + "\"/></system>");
        engine::FileUtils::getInstance()->purgeCachedEntries();
        SystemManager::getInstance()->load("config/System.xml");
    }
    void TearDown() override {
        // The updater goes before the engine state is reset beneath it.
        _manager.reset();
        UpdateTest::TearDown();
    }
    // An updater for <server>/v/%s/%s.txt and <server>/p/%s/%s.zip.
    AssetsManager* make(const std::string& packageFormat = "/p/%s/%s.zip") {
        // The first %s takes the platform and the second a version: from 1.0.0 the check asks for
        // /v/android/1.0.0.txt, and a package 1.0.1 comes from /p/android/1.0.1.zip. offer() and
        // servePackage() set their routes on the same pattern.
        _manager = engine::RefPtr<AssetsManager>(AssetsManager::create(
            _server.url(packageFormat), _server.url("/v/%s/%s.txt"), _storage.string(), &_listener));
        _manager->release();  // the RefPtr holds the one reference
        return _manager.get();
    }
    // The file is named after the installed version and holds the offered one. The line end makes
    // these runs depend on the updater trimming the text.
    void offer(const std::string& installed, const std::string& version) {
        _server.route("/v/android/" + installed + ".txt", Route(200, version + "\r\n"));
    }
    void servePackage(const std::string& version, Route r) {
        _server.route("/p/android/" + version + ".zip", r);
    }
    // Waits for isBusy() to clear as well as for the final report, so that a following update() is
    // not ignored as a second start. The caller must have cleared old reports, or the first
    // condition holds from the beginning.
    bool runUpdate() {
        _manager->update();
        return runFramesUntil([&] { return _listener.finished() && !_manager->isBusy(); });
    }

    HttpServer _server;
    RecordingListener _listener;
    // Declared after the server and the listener, so it is destroyed before them; the updater was
    // given a plain pointer to the listener.
    engine::RefPtr<AssetsManager> _manager;
    fs::path _storage;
};

TEST(AssetsManagerCompare, VersionOrder) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.2", "1.2.0", 0},     {"1.10", "1.9", 1},      {"1.9", "1.10", -1},  {"", "1.0.0", 0},
        {"", "1.0.1", -1},       {"0.9", "", -1},         {"2", "1.9.9", 1},    {"1..2", "1.2", 0},
        {"1.2.3.9", "1.2.3", 0}, {"1.0.3\n", "1.0.3", 0}, {" 1.-1", "1.0", -1}, {"x.y", "0.0", 0},
        {"1.0.3", "1.0.3", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssetsManager::compare(c.a, c.b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
}

// Only %s is filled, and %% becomes a single percent sign; %d and %n must come through as plain
// text. An address with one %s gets the platform alone.
TEST_F(AssetsManagerTest, AddressesAreFilledWithPlatformAndVersionAndNothingElse) {
    engine::RefPtr<AssetsManager> m(
        AssetsManager::create("http://h/%s/%s/%d%n%%.zip", "http://h/%s", "dl", nullptr));
    m->release();
    EXPECT_EQ(m->getDownloadUrl("1.2"), "http://h/android/1.2/%d%n%.zip");
    EXPECT_EQ(m->getVersionUrl("1.2"), "http://h/android");
    EXPECT_EQ(m->getStoragePath(), "dl/");
    // A version of 2000 characters does not overflow anything: the address is cut to 1023
    // characters.
    EXPECT_EQ(m->getDownloadUrl(std::string(2000, 'v')).size(), 1023u);
}

TEST_F(AssetsManagerTest, NewVersionIsDownloadedWithProgressAndUnpacked) {
    make();
    offer("1.0.0", "1.0.1");
    servePackage("1.0.1", Route(200, makeZip(kPackage)).slow(1));
    ASSERT_TRUE(runUpdate());
    ASSERT_EQ(_listener.reports, (std::vector<std::string>{"new 1.0.1", "success"}));
    EXPECT_FALSE(_listener.percents.empty());
    EXPECT_EQ(readFile(_storage / "data/hero/Formation.xml"), "<formations/>");
    EXPECT_EQ(readFile(_storage / "script/main.lua"), "print('updated')");
    // Once installed, the package file is gone and the downloaded key empty, so nothing is left
    // for a later run to unpack again.
    EXPECT_FALSE(fs::exists(_storage / AssetsManager::kPackageFileName));
    EXPECT_EQ(key("current-version-code"), "1.0.1");
    EXPECT_EQ(key("downloaded-version-code"), "");
    // The folders the updater creates must not be writable by other users.
    EXPECT_EQ(fs::status(_storage / "data").permissions() & fs::perms::others_write, fs::perms::none);
    // The next check asks for the installed version's file.
    offer("1.0.1", "1.0.1");
    _listener.reports.clear();
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(_listener.reports, (std::vector<std::string>{"error 2"}));
}

// "error 2" is the report for a check that finds nothing newer. An offer has to beat both the
// application's version and the stored one: in the second case 1.0.4 is above the stored 1.0.3 but
// below the application's 1.0.5.
TEST_F(AssetsManagerTest, VersionChecksWithoutNewerVersion) {
    struct Case {
        std::string app, stored, offered;
    } cases[] = {
        {"1.0.3", "", "1.0.3"},       // the application already has it
        {"1.0.5", "1.0.3", "1.0.4"},  // the application is newer than the offer
        {"1.0.0", "1.2", "1.1"},      // the installed resources are newer
    };
    make();
    for (const Case& c : cases) {
        _app.setVersionName(c.app);
        setKey("current-version-code", c.stored);
        // The check asks for the stored version's file when there is one, otherwise for the
        // application's.
        offer(c.stored.empty() ? c.app : c.stored, c.offered);
        _listener.reports.clear();
        ASSERT_TRUE(runUpdate());
        EXPECT_EQ(_listener.reports, (std::vector<std::string>{"error 2"})) << c.app << " " << c.stored;
    }
}

TEST_F(AssetsManagerTest, TransferFailuresReportTheirCode) {
    struct Case {
        const char* name;
        Route version;
        Route package;
        std::string expected;
    } cases[] = {
        {"version file 404", Route(404, "1.0.1"), Route(200, makeZip(kPackage)), "error 1"},
        {"version file 500", Route(500, "1.0.1"), Route(200, makeZip(kPackage)), "error 1"},
        {"package 404", Route(200, "1.0.1"), Route(404, "<html>missing</html>"), "error 1"},
        {"package truncated", Route(200, "1.0.1"), Route(200, makeZip(kPackage)).truncated(100), "error 1"},
        {"package 302 not followed", Route(200, "1.0.1"), Route(302, "<a>moved</a>", "/elsewhere.zip"),
         "error 1"},
        {"package 301 not followed", Route(200, "1.0.1"), Route(301, "", "/elsewhere.zip"), "error 1"},
        {"package 304", Route(200, "1.0.1"), Route(304), "error 1"},
        {"package not a zip", Route(200, "1.0.1"), Route(200, "<html>hello</html>"), "error 3"},
    };
    make();
    // A sound package waits at the redirect's target, so an updater that followed the redirect
    // would install it and fail the case. The count of 0 at the end shows that it was not even
    // asked for.
    _server.route("/elsewhere.zip", Route(200, makeZip(kPackage)));
    for (const Case& c : cases) {
        _server.route("/v/android/1.0.0.txt", c.version);
        servePackage("1.0.1", c.package);
        _listener.reports.clear();
        ASSERT_TRUE(runUpdate()) << c.name;
        // Only the last report is compared, because the package cases report "new 1.0.1" before
        // they fail.
        EXPECT_EQ(_listener.reports.back(), c.expected) << c.name;
        EXPECT_EQ(key("current-version-code"), "") << c.name;
        EXPECT_EQ(key("downloaded-version-code"), "") << c.name;
        EXPECT_FALSE(fs::exists(_storage / "script/main.lua")) << c.name;
        // A failed download leaves nothing a later run could take for the package.
        if (c.expected == "error 1") {
            // The "not a zip" case is left out: its download was complete and only the unpacking
            // failed.
            EXPECT_FALSE(fs::exists(_storage / AssetsManager::kPackageFileName)) << c.name;
        }
        EXPECT_FALSE(fs::exists(_storage / (std::string(AssetsManager::kPackageFileName) + ".part"))) << c.name;
    }
    EXPECT_EQ(_server.requests("/elsewhere.zip"), 0);
}

TEST_F(AssetsManagerTest, EachOutcomeLogsItsLinesInOrder) {
    const std::string storage = _storage.string() + "/";
    // The folders are logged under the staging path, not the storage path: unpacking goes there
    // first.
    const std::string staged = storage + "gantry-update-staging/files/";
    const std::string packageUrl = _server.url("/p/android/1.0.1.zip");
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    // Built from the libcurl in use, so the expected line holds for whichever version is linked.
    const std::string curlLine = std::string("curl version ") + curl->version + ",is support ipv6 " +
                                 ((curl->features & CURL_VERSION_IPV6) ? "1" : "0");
    struct Case {
        const char* name;
        Route version;
        Route package;
        std::vector<std::string> lines;  // in this order, among the others
        std::string absent;
    } cases[] = {
        {"success",
         Route(200, "1.0.1"),
         Route(200, makeZip(kPackage)),
         {curlLine, "there is a new version: 1.0.1", "succeed downloading package " + packageUrl,
          "start uncompressing", "create directory " + staged + "data", "create directory " + staged + "data/hero",
          "create directory " + staged + "script", "end uncompressing"},
         "can not"},
        {"no newer version",
         Route(200, "1.0.0"),
         Route(404),
         {curlLine, "there is not new version"},
         "downloading"},
        {"version file 404",
         Route(404),
         Route(404),
         {"can not get version file content, error code is 22"},
         "there is"},
        {"package 404", Route(200, "1.0.1"), Route(404), {"error when download package"}, "succeed"},
        {"package redirect",
         Route(200, "1.0.1"),
         Route(302, "<a>moved</a>", "/elsewhere.zip"),
         {"the package address answered 302, a redirect, which is not followed",
          "error when download package"},
         "succeed"},
        {"not a zip",
         Route(200, "1.0.1"),
         Route(200, "plain text"),
         {"succeed downloading package " + packageUrl,
          "can not open downloaded zip file " + storage + AssetsManager::kPackageFileName},
         "start uncompressing"},
        {"dot-dot entry",
         Route(200, "1.0.1"),
         Route(200, makeZip({{"ok.txt", "fine"}, {"../x", "escaped"}})),
         {"start uncompressing"},
         "end uncompressing"},
    };
    make();
    for (const Case& c : cases) {
        // The success case stores 1.0.1; without this the next check would ask for 1.0.1.txt,
        // which has no route. The storage folder is emptied so that its folders are created, and
        // logged, anew.
        setKey("current-version-code", "");
        fs::remove_all(_storage);
        fs::create_directories(_storage);
        _server.route("/v/android/1.0.0.txt", c.version);
        servePackage("1.0.1", c.package);
        _listener.reports.clear();
        engine::LogCapture log;
        ASSERT_TRUE(runUpdate()) << c.name;
        const std::vector<std::string> lines = log.lines();
        auto at = lines.begin();
        for (const std::string& expected : c.lines) {
            // Each search starts at the previous match, so the lines must appear in the given
            // order, with others allowed between them.
            at = std::find(at, lines.end(), expected);
            ASSERT_NE(at, lines.end()) << c.name << ": " << expected;
        }
        // The text that must not appear shows where the run stopped: after a 404 for the package,
        // no line may hold "succeed".
        EXPECT_FALSE(log.contains(c.absent)) << c.name;
    }
}

// Version files as people write them: blanks and line ends around the version are not part of it; an
// answer that holds no version, or far too much, fails the check and is logged only in part.
TEST_F(AssetsManagerTest, VersionFileTextIsTrimmedAndCheckedBeforeUse) {
    // Two limits are tested just past their edge: 65 characters for a version and 1025 bytes for
    // an answer. The 20 MiB body must end in the same message as the 1025-byte one. The length
    // given with "1.0.1\0" keeps the null byte in the body.
    struct Case {
        std::string body;
        std::string report;  // the first one
        std::string logged;  // a log line holding this
    } cases[] = {
        {"1.0.1\n", "new 1.0.1", "there is a new version: 1.0.1"},
        {" 1.0.1 ", "new 1.0.1", "there is a new version: 1.0.1"},
        {"\t1.0.1\r\n\r\n", "new 1.0.1", "there is a new version: 1.0.1"},
        {"", "error 1", "the version file is empty"},
        {" \r\n", "error 1", "the version file is empty"},
        {std::string(65, '1'), "error 1", "longer than 64 bytes: \"" + std::string(64, '1') + "\""},
        {"1.0\n.1", "error 1", "holds a control character: \"1.0\\x0a.1\""},
        {std::string("1.0.1\0", 6), "error 1", "holds a control character"},
        {std::string(1025, '7'), "error 1", "longer than 1024 bytes: \"" + std::string(64, '7') + "\""},
        {std::string(20 << 20, '7'), "error 1", "longer than 1024 bytes: \"" + std::string(64, '7') + "\""},
    };
    make();
    servePackage("1.0.1", Route(200, makeZip(kPackage)));
    for (const Case& c : cases) {
        // Shortened, or a failure message would print the 20 MiB body.
        const std::string name = c.body.substr(0, 16);
        setKey("current-version-code", "");
        _server.route("/v/android/1.0.0.txt", Route(200, c.body));
        _listener.reports.clear();
        engine::LogCapture log;
        ASSERT_TRUE(runUpdate()) << name;
        EXPECT_EQ(_listener.reports.front(), c.report) << name;
        EXPECT_TRUE(log.contains(c.logged)) << name;
        // Holds for the huge answers too, because a rejected text is quoted only up to its first
        // 64 characters.
        for (const std::string& line : log.lines()) EXPECT_LT(line.size(), 200u) << name;
        if (c.report == "error 1") {
            EXPECT_EQ(_listener.reports.size(), 1u) << name;
            EXPECT_EQ(_manager->getOfferedVersion(), "") << name;
        } else {
            EXPECT_EQ(_listener.reports.back(), "success") << name;
            EXPECT_EQ(key("current-version-code"), "1.0.1") << name;
        }
    }
    // One fetch for each of the three accepted bodies; a failed check must not go on to the
    // package.
    EXPECT_EQ(_server.requests("/p/android/1.0.1.zip"), 3);
}

// The version file's redirect is followed, unlike the package's, which fails with "error 1".
TEST_F(AssetsManagerTest, RedirectedVersionFileIsFollowed) {
    make();
    _server.route("/v/android/1.0.0.txt", Route(302, "", _server.url("/moved.txt")));
    _server.route("/moved.txt", Route(200, "1.0.1"));
    servePackage("1.0.1", Route(200, makeZip(kPackage)));
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(_listener.reports, (std::vector<std::string>{"new 1.0.1", "success"}));
}

// Which archives are refused is the archive's tests' business; here, what a refusal does to the update.
TEST_F(AssetsManagerTest, ARefusedPackageIsAnUnpackErrorAndInstallsNothing) {
    make();
    offer("1.0.0", "1.0.1");
    // The sound entry comes before the bad one, so finding no ok.txt shows that earlier entries
    // are not kept either.
    servePackage("1.0.1", Route(200, makeZip({{"ok.txt", "fine"}, {"../x", "escaped"}})));
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(_listener.reports.back(), "error 3");
    // Storage is data/download, so "../x" would have landed here.
    EXPECT_FALSE(fs::exists(_root / "data" / "x"));
    EXPECT_FALSE(fs::exists(_storage / "ok.txt"));
    EXPECT_EQ(key("current-version-code"), "");
    EXPECT_EQ(key("downloaded-version-code"), "");
}

// An update that fails part way installs none of its files: those of the last update stay whole.
TEST_F(AssetsManagerTest, AFailedUnpackLeavesTheInstalledFilesAsTheyWere) {
    writeFile(_storage / "data/String.xml", "<strings>1.0.0</strings>");
    setKey("current-version-code", "1.0.0");
    make();
    offer("1.0.0", "1.0.1");
    // The damaged entry claims 4096 bytes but holds 9. It stands last, after a replacement for an
    // installed file and a new file, and neither may reach the storage folder.
    servePackage("1.0.1", Route(200, makeZip({{"data/String.xml", "<strings>1.0.1</strings>"},
                                              {"script/new.lua", "-- new"},
                                              {"res/damaged.bin", "cut short", false, 4096}})));
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(_listener.reports.back(), "error 3");
    EXPECT_EQ(readFile(_storage / "data/String.xml"), "<strings>1.0.0</strings>");
    EXPECT_FALSE(fs::exists(_storage / "script/new.lua"));
    EXPECT_FALSE(fs::exists(_storage / "gantry-update-staging"));
    EXPECT_EQ(key("current-version-code"), "1.0.0");
}

// The package lies in the storage path while it is read: an entry of its name would overwrite it.
TEST_F(AssetsManagerTest, AnEntryNamedAsThePackageIsRefusedAndThePackageKept) {
    make();
    offer("1.0.0", "1.0.1");
    // The second spelling names the same file, so comparing the entry's plain text with the
    // package name would not be enough.
    for (const std::string name : {"gantry-update-temp-package.zip", "./gantry-update-temp-package.zip"}) {
        const std::string package = makeZip({{"data/String.xml", "<strings/>"},
                                             {name, "PK not the package"},
                                             {"script/main.lua", "print('updated')"}});
        servePackage("1.0.1", Route(200, package));
        _listener.reports.clear();
        engine::LogCapture log;
        ASSERT_TRUE(runUpdate()) << name;
        EXPECT_EQ(_listener.reports.back(), "error 3") << name;
        EXPECT_TRUE(log.contains("refused zip entry " + name)) << name;
        // The two packages differ in the entry's name, so in the second round this also shows that
        // the new package was fetched and did not give way to the one left from the first.
        EXPECT_EQ(readFile(_storage / AssetsManager::kPackageFileName), package) << name;
        EXPECT_FALSE(fs::exists(_storage / "data/String.xml")) << name;
        EXPECT_EQ(key("current-version-code"), "") << name;
    }
}

TEST_F(AssetsManagerTest, PackageDownloadedInAnEarlierRunIsUnpackedWithoutFetching) {
    writeFile(_storage / AssetsManager::kPackageFileName, makeZip(kPackage));
    // The key names the version of the package on disk. It equals the offered version, so the file
    // is used and the server sees no request for it.
    setKey("downloaded-version-code", "1.0.1");
    make();
    offer("1.0.0", "1.0.1");
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(_listener.reports, (std::vector<std::string>{"new 1.0.1", "success"}));
    EXPECT_EQ(_server.requests("/p/android/1.0.1.zip"), 0);
    EXPECT_EQ(key("current-version-code"), "1.0.1");
}

TEST_F(AssetsManagerTest, BusyFlagIsClearedBeforeTheFinalReport) {
    make();
    offer("1.0.0", "1.0.1");
    servePackage("1.0.1", Route(404));
    int restarts = 0;
    _listener.onFinal = [&] {
        // The success report calls this too, so the counter limits it to a single restart.
        if (restarts++ == 0) {
            EXPECT_FALSE(_manager->isBusy());
            servePackage("1.0.1", Route(200, makeZip(kPackage)));
            _manager->update();  // from the error handler
        }
    };
    _manager->update();
    _manager->update();  // while busy: nothing
    // Waits for four reports and not for finished(), which is already true at the first "error 1".
    ASSERT_TRUE(runFramesUntil([&] { return _listener.reports.size() == 4 && !_manager->isBusy(); }));
    EXPECT_EQ(_listener.reports, (std::vector<std::string>{"new 1.0.1", "error 1", "new 1.0.1", "success"}));
}

// The package address ends in .tar, so update() gives up before it starts. The frames give a
// queued report time to arrive, and none may.
TEST_F(AssetsManagerTest, RefusedStartMakesNoReportAndLeavesTheUpdaterFree) {
    engine::LogCapture log;
    make("/p/%s/%s.tar");
    offer("1.0.0", "1.0.1");
    _manager->update();
    runFrames(3);
    EXPECT_TRUE(_listener.reports.empty());
    EXPECT_FALSE(_manager->isBusy());
    EXPECT_TRUE(log.contains("no version file url, or no package url, or the package is not a zip file"));
}

TEST_F(AssetsManagerTest, DigestIsCheckedWhenConfigured) {
    const std::string zip = makeZip(kPackage);
    struct Case {
        const char* name;
        // Without a value the digest's address answers 404.
        std::optional<Route> digest;
        std::string expected;
        std::string logged = "";  // a log line holding this
    } cases[] = {
        {"matching", Route(200, sha256Hex(zip) + "  package.zip\n"), "success"},
        {"upper-case hex",
         Route{200,
               [&] {
                   std::string h = sha256Hex(zip);
                   for (char& ch : h) ch = static_cast<char>(std::toupper(ch));
                   return h;
               }()},
         "success"},
        {"mismatch", Route(200, sha256Hex("other")), "error 3"},
        {"missing", std::nullopt, "error 3"},
        // Neither a redirect's body nor an answer far longer than a digest line is taken as the digest.
        {"redirect", Route(302, sha256Hex(zip), "/elsewhere.sha256"), "error 3", "answered 302, a redirect"},
        {"server error", Route(500, sha256Hex(zip)), "error 3"},
        {"over 1 KB", Route(200, sha256Hex(zip) + std::string(20 << 20, '\n')), "error 3",
         "longer than 1024 bytes: \"" + sha256Hex(zip) + "\""},
        {"not hex", Route(200, "<html>\n" + std::string(100, 'x')), "error 3",
         "hexadecimal digits: \"<html>\\x0a" + std::string(57, 'x') + "\""},
    };
    loadConfig("true");
    make();
    servePackage("1.0.1", Route(200, zip));
    for (const Case& c : cases) {
        engine::LogCapture log;
        setKey("current-version-code", "");
        // Removes what a successful case installed, so that the check for String.xml below speaks
        // for this case alone.
        fs::remove_all(_storage / "data");
        offer("1.0.0", "1.0.1");
        if (c.digest)
            _server.route("/p/android/1.0.1.zip.sha256", *c.digest);
        else
            _server.route("/p/android/1.0.1.zip.sha256", Route(404));
        _listener.reports.clear();
        ASSERT_TRUE(runUpdate()) << c.name;
        EXPECT_EQ(_listener.reports.back(), c.expected) << c.name;
        const bool mismatch = c.expected != "success";
        // Each failure logs the mismatch line, also when no usable digest was received.
        EXPECT_EQ(log.contains("package digest mismatch " + _server.url("/p/android/1.0.1.zip")), mismatch)
            << c.name;
        EXPECT_EQ(fs::exists(_storage / "data/String.xml"), !mismatch) << c.name;
        if (!c.logged.empty()) {
            EXPECT_TRUE(log.contains(c.logged)) << c.name;
        }
        for (const std::string& line : log.lines()) EXPECT_LT(line.size(), 300u) << c.name;
    }
}

// Without a Content-Length there is no total to work out a percentage from, but the download
// itself must succeed.
TEST_F(AssetsManagerTest, SizeUnknownGivesNoProgress) {
    make();
    offer("1.0.0", "1.0.1");
    servePackage("1.0.1", Route(200, makeZip(kPackage)).sizeUnknown());
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(_listener.reports.back(), "success");
    EXPECT_TRUE(_listener.percents.empty());
}

TEST_F(AssetsManagerTest, ReleasedMidUpdateReportsNothingAndFreesNothingInUse) {
    make();
    offer("1.0.0", "1.0.1");
    // The padding draws the transfer out: 20000 bytes make at least 20 chunks of 1 KiB with 2 ms
    // after each, so the updater is dropped while the worker is still loading.
    servePackage("1.0.1", Route(200, makeZip(kPackage) + std::string(20000, '\0')).slow(2));
    _manager->update();
    // No frame has run yet: the new version is reported within update() itself.
    ASSERT_EQ(_listener.reports, (std::vector<std::string>{"new 1.0.1"}));
    _manager.reset();  // the only reference: the updater is destroyed while its worker runs
    runFrames(2);
    UpdateWorkers::reset();  // waits for the worker
    runFrames(3);
    EXPECT_EQ(_listener.reports, (std::vector<std::string>{"new 1.0.1"}));
    // The worker's key steps still ran: the store is consistent with the files.
    EXPECT_EQ(key("current-version-code"), "1.0.1");
}

TEST_F(AssetsManagerTest, ExitAbortsTheTransferAndNothingIsReportedAfter) {
    make();
    offer("1.0.0", "1.0.1");
    // The headers are sent and then no byte of the body, so this transfer cannot finish before it
    // is stopped.
    servePackage("1.0.1", Route(200, makeZip(kPackage)).stalled(0));
    _manager->update();
    // Waiting for the request makes sure that the stop meets a transfer in progress and not one
    // yet to begin.
    ASSERT_TRUE(runFramesUntil([&] { return _server.requests("/p/android/1.0.1.zip") == 1; }));
    UpdateWorkers::stopAll();  // returns once the worker has ended, well before the 5 s abort
    runFrames(3);
    EXPECT_EQ(_listener.reports, (std::vector<std::string>{"new 1.0.1"}));
    EXPECT_EQ(key("downloaded-version-code"), "");
}

// Nothing stops the worker here: the transfer has to give up by itself and be reported as a failed
// one. The error is checked, not the time it took.
TEST_F(AssetsManagerTest, StalledPeerIsAbandonedAfterFiveSeconds) {
    make();
    offer("1.0.0", "1.0.1");
    servePackage("1.0.1", Route(200, makeZip(kPackage)).stalled(0));
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(_listener.reports.back(), "error 1");
}

// The check blocks the launch: a server that never completes the connection or trickles its answer
// fails it in bounded time (the system's own connect retries take about two minutes, a trickle for ever).
TEST_F(AssetsManagerTest, ASilentOrTricklingServerFailsTheCheckInBoundedTime) {
    FullListenQueue silent;
    // At one byte every half second the 200 bytes would take 100 seconds, well past the 30 allowed
    // below.
    _server.route("/v/android/1.0.0.txt", Route(200, std::string(200, '1')).trickled(1, 500));
    for (const std::string& versionFormat : {silent.url("/v/%s/%s.txt"), _server.url("/v/%s/%s.txt")}) {
        engine::RefPtr<AssetsManager> m(
            AssetsManager::create(_server.url("/p/%s/%s.zip"), versionFormat, _storage.string(), &_listener));
        m->release();
        m->setConnectionTimeout(1000);
        _listener.reports.clear();
        engine::LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        m->update();
        // Taken before any frame runs, so it measures how long update() itself blocks the caller.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << versionFormat;
        ASSERT_TRUE(runFramesUntil([&] { return _listener.finished(); })) << versionFormat;
        EXPECT_EQ(_listener.reports, std::vector<std::string>{"error 1"}) << versionFormat;
        // 28 is libcurl's timeout code; the connection that never completes and the trickled
        // answer must both end with it.
        EXPECT_TRUE(log.contains("can not get version file content, error code is 28")) << versionFormat;
    }
}

// What a stop signal does (the host's handler calls abortTransfers): the check on the calling thread
// and a package download on the worker both end at once, as failed transfers.
TEST_F(AssetsManagerTest, AStopRequestAbortsTheTransferInProgress) {
    make();
    const Route trickle = Route(200, std::string(200, '1')).trickled(1, 500);
    _server.route("/v/android/1.0.0.txt", trickle);
    // The check blocks this thread inside update(), so the abort has to come from another one; the
    // delay lets the transfer begin.
    std::thread stopper([] {
        std::this_thread::sleep_for(300ms);
        UpdateWorkers::abortTransfers();
    });
    engine::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    _manager->update();
    // An expectation and not an assertion: returning from the test before the join would destroy a
    // running thread and terminate the process.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    stopper.join();
    EXPECT_TRUE(runFramesUntil([&] { return _listener.finished(); }));
    EXPECT_EQ(_listener.reports, std::vector<std::string>{"error 1"});
    // 42 is libcurl's code for a transfer aborted by a callback, which tells the stop apart from a
    // timeout (28).
    EXPECT_TRUE(log.contains("can not get version file content, error code is 42"));

    // The second half starts from reset workers, so the earlier stop request does not carry over
    // into the download.
    UpdateWorkers::reset();
    _listener.reports.clear();
    offer("1.0.0", "1.0.1");
    servePackage("1.0.1", trickle);
    _manager->update();
    ASSERT_TRUE(runFramesUntil([&] { return _server.requests("/p/android/1.0.1.zip") == 1; }));
    UpdateWorkers::abortTransfers();
    // The package would trickle for 100 seconds, so a report within 5 can only come from the
    // abort.
    EXPECT_TRUE(runFramesUntil([&] { return _listener.finished(); }, 5s));
    EXPECT_EQ(_listener.reports, (std::vector<std::string>{"new 1.0.1", "error 1"}));
}

}  // namespace

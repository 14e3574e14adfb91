/*
 * Drives the upgrade manager end to end against a local HTTP server and a scratch directory tree,
 * and checks what it leaves on disk, in the stored keys, in the log and in the events it sends.
 * The fixture points the settings at the server and records four update events. A test sets up
 * routes or files, calls initManager() and then start() where an update is wanted, and runs frames
 * until a success or error event comes last. The manager is a singleton, so initManager() is what
 * brings it in line with each test's state.
 */
#include "update/UpgradeManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UpdateTestSupport.h"
#include "app/AppInit.h"
#include "core/EventChannel.h"
#include "core/EventType.h"
#include "data/InitDBManager.h"
#include "data/LocaleStringManager.h"
#include "data/SystemManager.h"
#include "engine/base/Log.h"
#include "update/AssetsManager.h"

using namespace updatetest;

namespace {

class UpgradeManagerTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        initSearchPath();
        // Each handler captures its own code by value, so one vector can hold all four event kinds
        // in order of arrival.
        for (int code :
             {EVENT_FOUND_NEW_VERSION, EVENT_UPGRADE_PROGRESS, EVENT_UPGRADE_SUCCESS, EVENT_UPGRADE_ERROR})
            EventChannel::getInstance()->registerEvent(
                static_cast<EventType>(code),
                [this, code](ExtraParams p) {
                    events.push_back({code, p});
                },
                _token);
        // The placeholders are filled in by the code under test: with local version 1.0.0 and
        // remote version 1.0.1 the requests are /v/android/1.0.0.txt and /p/android/1.0.1.zip.
        configure(_server.url("/p/%s/%s.zip"), _server.url("/v/%s/%s.txt"));
    }
    void TearDown() override {
        // The handlers capture this, so their token is given up first, before the base class takes
        // its part of the fixture down.
        _token.reset();
        UpdateTest::TearDown();
    }
    // Rewrites the settings file and loads it again. A test may call this a second time to
    // override the addresses from SetUp(), but must do so before its own initManager().
    void configure(const std::string& packageUrl, const std::string& versionUrl) {
        writeFile(_root / "assets/config/System.xml",
                  "<system><entry name=\"packageUrl\" value=\"" + packageUrl +
                      "\"/><entry name=\"versionUrl\" value=\"" + versionUrl + "\"/></system>");
        // The file is replaced under the same name, so cached entries are dropped before it is
        // loaded again.
        engine::FileUtils::getInstance()->purgeCachedEntries();
        SystemManager::getInstance()->load("config/System.xml");
    }
    fs::path download() const { return _root / "data" / "download"; }
    // Looks at the last event alone; the empty check comes first because back() on an empty vector
    // is undefined.
    bool finished() const {
        return !events.empty() &&
               (events.back().first == EVENT_UPGRADE_SUCCESS || events.back().first == EVENT_UPGRADE_ERROR);
    }

    HttpServer _server;
    std::vector<std::pair<int, ExtraParams>> events;
    std::shared_ptr<int> _token = std::make_shared<int>(0);
};

TEST_F(UpgradeManagerTest, LaunchDropsDownloadsTheApplicationHasCaughtUpWith) {
    struct Case {
        const char* app;
        const char* stored;
        bool kept;
    } cases[] = {
        {"1.0.5", "1.0.3", false},  // a newer application build
        {"1.0.3", "1.0.3", false},  // as new
        {"1.0.0", "", false},       // first launch, application 1.0.0 or newer
        {"0.9", "", true},          // first launch below 1.0.0
        {"1.0.0", "1.0.3", true},   // downloaded resources are newer
    };
    // Every pass writes both keys and the file anew, so no case depends on what the one before
    // left. For application 1.0.5 with 1.0.3 stored, the file goes, the key and remote version
    // become empty and the local version is 1.0.5; for 1.0.0 with 1.0.3 stored, all stay and both
    // versions read 1.0.3.
    for (const Case& c : cases) {
        _app.setVersionName(c.app);
        setKey("current-version-code", c.stored);
        setKey("downloaded-version-code", "x");
        writeFile(download() / "data/String.xml", "<strings/>");
        UpgradeManager::getInstance()->initManager();
        EXPECT_EQ(fs::exists(download() / "data/String.xml"), c.kept) << c.app << " " << c.stored;
        // Holds for dropped downloads too: the contents go, but a directory must be there
        // afterwards.
        EXPECT_TRUE(fs::is_directory(download())) << c.app;
        EXPECT_EQ(key("current-version-code"), c.kept ? c.stored : "") << c.app;
        EXPECT_EQ(UpgradeManager::getInstance()->getRemoteVersion(), c.kept ? c.stored : "");
        // The 0.9 case is kept with nothing stored, so the local version falls back to the
        // application's.
        EXPECT_EQ(UpgradeManager::getInstance()->getLocalVersion(), c.kept && *c.stored ? c.stored : c.app);
    }
    // The mask leaves the two write bits alone, so read and execute bits do not affect the result.
    EXPECT_EQ(fs::status(download()).permissions() & (fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
    EXPECT_EQ(UpgradeManager::getInstance()->getDownloadPath(), getDownloadPath());
}

TEST_F(UpgradeManagerTest, SuccessfulUpdateReloadsTheTablesBeforeItsEvent) {
    writeFile(_root / "assets/data/String.xml",
              "<strings><string key=\"greeting\" value=\"old\"/></strings>");
    // Runs while only the bundled "old" text exists, so a "new" seen later must come from a reload
    // after the download.
    InitDBManager();
    _server.route("/v/android/1.0.0.txt", Route(200, "1.0.1"));
    _server.route(
        "/p/android/1.0.1.zip",
        Route(200,
              makeZip({{"data/String.xml", "<strings><string key=\"greeting\" value=\"new\"/></strings>"}})));
    UpgradeManager::getInstance()->initManager();
    std::string seen;
    // The text is read inside the handler because a check after the run could not tell a reload
    // before the event from one after it.
    EventChannel::getInstance()->registerEvent(
        EVENT_UPGRADE_SUCCESS,
        [&](ExtraParams) {
            seen = LocaleStringManager::getInstance()->getLocaleString("greeting", "");
            // A handler may replace the updater whose report it is in.
            UpgradeManager::getInstance()->initManager();
        },
        _token);
    UpgradeManager::getInstance()->start();
    // Asserted rather than expected, since the next lines index events[0].
    ASSERT_EQ(events.size(), 1u);  // the new version arrives during start()
    EXPECT_EQ(events[0].first, EVENT_FOUND_NEW_VERSION);
    EXPECT_EQ(events[0].second.getStringValue("version"), "1.0.1");
    ASSERT_TRUE(runFramesUntil([&] { return finished(); }));
    EXPECT_EQ(events.back().first, EVENT_UPGRADE_SUCCESS);
    EXPECT_EQ(seen, "new");
    EXPECT_EQ(UpgradeManager::getInstance()->getLocalVersion(), "1.0.1");
    for (auto& [code, bag] : events)
        if (code == EVENT_UPGRADE_PROGRESS) {
            EXPECT_GT(bag.getIntValue("progress"), 0);
            EXPECT_GT(bag.getFloatValue("totalToDownload"), 0);
        }
}

TEST_F(UpgradeManagerTest, ErrorsReachTheScriptsWithTheirCode) {
    UpgradeManager::getInstance()->initManager();
    UpgradeManager::getInstance()->start();  // the version file is missing
    ASSERT_TRUE(runFramesUntil([&] { return finished(); }));
    EXPECT_EQ(events.back().first, EVENT_UPGRADE_ERROR);
    EXPECT_EQ(events.back().second.getIntValue("error"), 1);
}

TEST_F(UpgradeManagerTest, EmptySettingsRefuseTheUpdateWithoutAnEvent) {
    configure("", "");
    UpgradeManager::getInstance()->initManager();
    ASSERT_NE(UpgradeManager::getInstance()->getAssetsManager(), nullptr);
    // Capturing has to begin before start(), which writes the line looked for below.
    engine::LogCapture log;
    UpgradeManager::getInstance()->start();
    // Gives an event that would be sent late a chance to show up before the vector is checked.
    runFrames(3);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.contains("no version file url, or no package url, or the package is not a zip file"));
}

TEST_F(UpgradeManagerTest, InitialisingAgainDuringAnUpdateKeepsTheRunningUpdater) {
    _server.route("/v/android/1.0.0.txt", Route(200, "1.0.1"));
    // A 30000-byte file served slowly keeps the update going while initManager() is called again.
    _server.route("/p/android/1.0.1.zip", Route(200, makeZip({{"a.txt", std::string(30000, 'a')}})).slow(2));
    UpgradeManager::getInstance()->initManager();
    AssetsManager* running = UpgradeManager::getInstance()->getAssetsManager();
    UpgradeManager::getInstance()->start();
    engine::LogCapture log;
    UpgradeManager::getInstance()->initManager();
    EXPECT_EQ(UpgradeManager::getInstance()->getAssetsManager(), running);
    // Equal pointers alone could also mean a new object at a reused address, so the log line
    // confirms the call was turned down.
    EXPECT_TRUE(log.contains("initManager : an update is running"));
    ASSERT_TRUE(runFramesUntil([&] { return finished(); }));
    EXPECT_EQ(events.back().first, EVENT_UPGRADE_SUCCESS);
}

TEST_F(UpgradeManagerTest, RemoveDirectoryRunsNoCommand) {
    // Pasted into a double-quoted shell argument, this name would end the quotes and run the first
    // touch, and $(...) would run the second; either would leave a file in the working directory.
    const fs::path odd = _root / "data" / "a\"; touch pwned; \"$(touch pwned2)";
    writeFile(odd / "inner/file.txt", "x");
    EXPECT_EQ(UpgradeManager::getInstance()->removeDirectory(odd.string() + "/"), 0);
    EXPECT_FALSE(fs::exists(odd));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
    EXPECT_EQ(UpgradeManager::getInstance()->removeDirectory(odd.string()), 1);  // gone already
    // A link is removed as a link: what it points at stays.
    writeFile(_root / "kept/file.txt", "x");
    fs::create_directory_symlink(_root / "kept", _root / "data" / "link");
    // With a trailing slash, POSIX path lookup follows the link to its target, so this form checks
    // that the slash does not lead the removal into "kept".
    EXPECT_EQ(UpgradeManager::getInstance()->removeDirectory((_root / "data" / "link").string() + "/"), 0);
    EXPECT_TRUE(fs::exists(_root / "kept/file.txt"));
}

}  // namespace

#include "update/HttpHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../support/LuaRunner.h"
#include "UpdateTestSupport.h"
#include "engine/base/Log.h"
#include "engine/lua/LuaEngine.h"
#include "script/ScriptHelper.h"
#include "update/UpdateWorkers.h"

using namespace updatetest;
using namespace std::chrono_literals;

namespace {

class HttpHelperTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        init(true);
    }
    void init(bool withProgress) {
        HttpHelper::getInstance()->init(
            [this](const std::string& key, const std::string& path) {
                reports.push_back("done " + key + " " + path);
                events.push_back("final " + key);
            },
            [this](const std::string& key, int code) {
                reports.push_back("error " + key + " " + std::to_string(code));
                events.push_back("final " + key);
            },
            withProgress ? HttpHelper::ProgressHandler([this](const std::string& key, double, int32_t now,
                                                              int32_t total) {
                progress.push_back(key + " " + std::to_string(now) + "/" + std::to_string(total));
                events.push_back("progress " + key);
            })
                         : HttpHelper::ProgressHandler());
    }
    bool waitReports(size_t n) {
        return runFramesUntil([&] { return reports.size() >= n; });
    }
    std::string cached(const std::string& file) const { return (_root / "cache" / file).string(); }

    HttpServer _server;
    std::vector<std::string> reports;
    std::vector<std::string> progress;
    std::vector<std::string> events;  // "progress KEY" and "final KEY" in the order they arrived
};

TEST_F(HttpHelperTest, DownloadsInOrderAndServesRepeatsFromTheCache) {
    _server.route("/a.png", Route(200, std::string(5000, 'a')).slow(1));
    _server.route("/b.png", Route(200, "bbb"));
    HttpHelper::getInstance()->download(_server.url("/a.png"), "a.png", "first");
    HttpHelper::getInstance()->download(_server.url("/b.png"), "b.png");
    HttpHelper::getInstance()->download(_server.url("/other.png"), "a.png", "again");
    ASSERT_TRUE(waitReports(3));
    EXPECT_EQ(reports,
              (std::vector<std::string>{"done first " + cached("a.png"), "done b.png " + cached("b.png"),
                                        "done again " + cached("a.png")}));
    EXPECT_EQ(readFile(cached("a.png")), std::string(5000, 'a'));
    EXPECT_EQ(_server.requests("/other.png"), 0);
    // Progress reaches the handler two frames after its measurement, under the key of its own transfer;
    // whether the tiny second file reports any step of its own depends on when libcurl samples it.
    auto has = [&](const std::string& line) {
        return std::find(progress.begin(), progress.end(), line) != progress.end();
    };
    EXPECT_TRUE(runFramesUntil([&] { return has("first 5000/5000"); }));
    for (const std::string& line : progress)
        EXPECT_TRUE(line.rfind("first ", 0) == 0 || line.rfind("b.png ", 0) == 0) << line;
}

TEST_F(HttpHelperTest, FailuresReportTheirCodeAndLeaveNoFile) {
    _server.route("/moved", Route(302, "", _server.url("/real")));
    _server.route("/real", Route(200, "followed"));
    _server.route("/cut", Route(200, std::string(4000, 'c')).truncated(1000));
    // The name is appended to the cache folder as it stands.
    const std::string created = "can not create file " + (_root / "cache").string() + "/";
    struct Case {
        std::string url, file, expected, logged;
    } cases[] = {
        {"", "empty.png", "error empty.png -1", ""},
        // a 404 page is not the picture
        {_server.url("/missing"), "missing.png", "error missing.png 1",
         "error when download file " + _server.url("/missing")},
        {_server.url("/cut"), "cut.png", "error cut.png 1",
         "error when download file " + _server.url("/cut")},
        {_server.url("/real"), "../escape.png", "error ../escape.png 0", created + "../escape.png"},
        {_server.url("/real"), "/tmp/escape.png", "error /tmp/escape.png 0", created + "/tmp/escape.png"},
        {_server.url("/real"), "no/such/folder.png", "error no/such/folder.png 0",
         created + "no/such/folder.png"},
        {_server.url("/moved"), "moved.png", "done moved.png " + cached("moved.png"),
         "succeed downloading file " + _server.url("/moved")},
    };
    for (const Case& c : cases) {
        reports.clear();
        engine::LogCapture log;
        HttpHelper::getInstance()->download(c.url, c.file);
        ASSERT_TRUE(waitReports(1)) << c.file;
        EXPECT_EQ(reports, std::vector<std::string>{c.expected});
        if (!c.logged.empty()) {
            const std::vector<std::string> lines = log.lines();
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.logged), lines.end()) << c.logged;
        }
        if (c.expected.rfind("error", 0) == 0) {
            EXPECT_FALSE(fs::exists(cached(c.file))) << c.file;
        }
        EXPECT_FALSE(fs::exists(cached(c.file + ".part"))) << c.file;
    }
    EXPECT_FALSE(fs::exists(_root / "escape.png"));
    EXPECT_EQ(readFile(cached("moved.png")), "followed");
    // A failed file is fetched again by the next request.
    _server.route("/missing", Route(200, "now here"));
    reports.clear();
    HttpHelper::getInstance()->download(_server.url("/missing"), "missing.png");
    ASSERT_TRUE(waitReports(1));
    EXPECT_EQ(readFile(cached("missing.png")), "now here");
}

// The cache holds only whole files: a game that looks for a picture while it is on its way, or a run
// that ends in the middle, never finds a part of it under its name.
TEST_F(HttpHelperTest, AFileAppearsUnderItsNameOnlyWhenComplete) {
    const std::string picture(60000, 'p');
    _server.route("/pic.png", Route(200, picture).slow(2));
    writeFile(cached("pic.png.part"), "left by a killed run");
    HttpHelper::getInstance()->download(_server.url("/pic.png"), "pic.png");
    ASSERT_TRUE(runFramesUntil([&] { return !progress.empty() && progress.back() != "pic.png 0/60000"; }));
    EXPECT_FALSE(fs::exists(cached("pic.png")));
    ASSERT_TRUE(waitReports(1));
    EXPECT_EQ(reports, std::vector<std::string>{"done pic.png " + cached("pic.png")});
    EXPECT_EQ(readFile(cached("pic.png")), picture);
    EXPECT_FALSE(fs::exists(cached("pic.png.part")));
}

TEST_F(HttpHelperTest, WithoutAProgressHandlerNoProgressArrives) {
    init(false);
    _server.route("/big", Route(200, std::string(8000, 'b')).slow(1));
    HttpHelper::getInstance()->download(_server.url("/big"), "big");
    ASSERT_TRUE(waitReports(1));
    runFrames(3);
    EXPECT_TRUE(progress.empty());
}

// What a host running faster than real time paces on: a download from its queueing to its end, and an
// update worker until its body returns.
TEST_F(HttpHelperTest, TransfersRunFromTheirQueueingToTheirEnd) {
    EXPECT_FALSE(UpdateWorkers::anyTransferRunning());
    _server.route("/a", Route(200, std::string(5000, 'a')).slow(1));
    HttpHelper::getInstance()->download(_server.url("/a"), "a");
    EXPECT_TRUE(UpdateWorkers::anyTransferRunning());
    ASSERT_TRUE(waitReports(1));
    EXPECT_TRUE(runFramesUntil([] { return !UpdateWorkers::anyTransferRunning(); }));

    std::atomic<bool> release{false};
    UpdateWorkers::start([&release] {
        while (!release.load()) std::this_thread::sleep_for(1ms);
    });
    EXPECT_TRUE(UpdateWorkers::anyTransferRunning());
    release.store(true);
    EXPECT_TRUE(runFramesUntil([] { return !UpdateWorkers::anyTransferRunning(); }));
}

// A game leaving a screen purges its pictures' downloads: the main thread must not wait for them.
TEST_F(HttpHelperTest, PurgeAbortsTheRunningTransferAndDropsTheRest) {
    _server.route("/slow", Route(200, std::string(150000, 's')).slow(50));
    _server.route("/next", Route(200, "n"));
    HttpHelper::getInstance()->download(_server.url("/slow"), "slow");
    HttpHelper::getInstance()->download(_server.url("/next"), "next");
    ASSERT_TRUE(runFramesUntil([&] { return !progress.empty(); }));
    HttpHelper::purge();  // reports already queued must not reach the freed helper
    EXPECT_FALSE(fs::exists(cached("slow")));
    EXPECT_FALSE(fs::exists(cached("slow.part")));
    runFrames(5);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(_server.requests("/next"), 0);
    // The new helper starts with no handlers and reports nothing of the old one.
    HttpHelper::getInstance()->download(_server.url("/next"), "next");
    runFramesUntil([&] { return fs::exists(cached("next")); });
    runFrames(3);
    EXPECT_TRUE(reports.empty());
}

// A script that hides its progress bar at the final report must not see the bar move again.
TEST_F(HttpHelperTest, NoProgressFollowsARequestsFinalReport) {
    _server.route("/big", Route(200, std::string(30000, 'b')).slow(1));
    _server.route("/gone", Route(404, std::string(20000, 'x')));
    _server.route("/cut", Route(200, std::string(30000, 'c')).truncated(20000).slow(1));
    const std::pair<std::string, std::string> requests[] = {
        {"/big", "big"}, {"/gone", "gone"}, {"/cut", "cut"}, {"/big", "big again"}};
    for (const auto& [path, key] : requests) HttpHelper::getInstance()->download(_server.url(path), key, key);
    ASSERT_TRUE(waitReports(4));
    runFrames(5);
    for (const auto& [path, key] : requests) {
        const auto final = std::find(events.begin(), events.end(), "final " + key);
        ASSERT_NE(final, events.end()) << key;
        EXPECT_EQ(std::find(final, events.end(), "progress " + key), events.end()) << key;
    }
    EXPECT_NE(std::find(progress.begin(), progress.end(), "big 30000/30000"), progress.end());
}

TEST_F(HttpHelperTest, HandlerMayPurgeTheHelper) {
    _server.route("/a", Route(200, "a"));
    HttpHelper::getInstance()->init(
        [this](const std::string& key, const std::string&) {
            HttpHelper::purge();
            reports.push_back("done " + key);
        },
        nullptr, nullptr);
    HttpHelper::getInstance()->download(_server.url("/a"), "a");
    ASSERT_TRUE(waitReports(1));
    EXPECT_EQ(reports, std::vector<std::string>{"done a"});
}

TEST_F(HttpHelperTest, ExitAbortsAStalledTransferAtOnce) {
    _server.route("/stall", Route(200, std::string(1000, 's')).stalled(0));
    HttpHelper::getInstance()->download(_server.url("/stall"), "stall");
    ASSERT_TRUE(runFramesUntil([&] { return _server.requests("/stall") == 1; }));
    stopUpdatesForExit();
    runFrames(3);
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(fs::exists(cached("stall.part")));
}

// A game whose every screen sets its own handlers must not keep the earlier screens' functions (and
// all they reach) alive; the helper's purge lets go of the last ones.
TEST_F(HttpHelperTest, ScriptHandlersGoWithTheRegistrationThatHeldThem) {
    writeFile(_root / "assets/script/start.lua", "");
    ASSERT_EQ(ScriptHelper::startScriptEngine("start.lua"), 0);
    testsupport::LuaRunner lua;
    lua.stack = engine::LuaEngine::getInstance()->getLuaStack();
    lua.L = lua.stack->getLuaState();
    _server.route("/a.png", Route(200, "a"));
    ASSERT_EQ(lua.run(R"lua(
held = setmetatable({}, {__mode = "k"})
function handlers(screen)
    local complete = function(key) result = screen .. " done " .. key end
    local failed = function(key, code) result = screen .. " error " .. code end
    local progress = function() end
    held[complete], held[failed], held[progress] = screen, screen, screen
    return complete, failed, progress
end
function heldScreens()
    collectgarbage()
    collectgarbage()
    local names = {}
    for _, screen in pairs(held) do names[#names + 1] = screen end
    table.sort(names)
    return table.concat(names, ",")
end
local http = HttpHelper:getInstance()
http:init(handlers("first"))
local complete, failed = handlers("second")
http:init(complete, failed)
complete, failed = nil, nil
http:init(handlers("third"))
http:download(")lua" + _server.url("/a.png") +
                      R"lua(", "a.png")
)lua"),
              0);
    ASSERT_TRUE(runFramesUntil([&] { return lua.global("result") != "nil"; }));
    EXPECT_EQ(lua.global("result"), "third done a.png");
    EXPECT_EQ(lua.eval("return heldScreens()"), "third,third,third");
    HttpHelper::purge();
    EXPECT_EQ(lua.eval("return heldScreens()"), "");
}

TEST_F(HttpHelperTest, ASilentServerFailsAtTheConnectTimeout) {
    FullListenQueue silent;
    HttpHelper::getInstance()->download(silent.url("/pic.png"), "pic.png");
    ASSERT_TRUE(runFramesUntil([&] { return !reports.empty(); }, 5s));
    EXPECT_EQ(reports, std::vector<std::string>{"error pic.png 1"});
    EXPECT_FALSE(fs::exists(cached("pic.png")));
}

// A stop signal (the host's handler calls abortTransfers) ends a transfer the low-speed abort never would.
TEST_F(HttpHelperTest, AStopRequestAbortsATricklingTransfer) {
    _server.route("/slow", Route(200, std::string(200, 'x')).trickled(1, 500));
    HttpHelper::getInstance()->download(_server.url("/slow"), "slow");
    ASSERT_TRUE(runFramesUntil([&] { return _server.requests("/slow") == 1; }));
    UpdateWorkers::abortTransfers();
    ASSERT_TRUE(runFramesUntil([&] { return !reports.empty(); }, 5s));
    EXPECT_EQ(reports, std::vector<std::string>{"error slow 1"});
    EXPECT_FALSE(fs::exists(cached("slow")));
}

}  // namespace

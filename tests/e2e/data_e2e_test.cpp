// The local database, the XML readers and the download queue as scripts see them, through `citadel`.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <string>

#include "../update/TestHttpServer.h"
#include "E2eSupport.h"

namespace {

using namespace e2e;
using updatetest::HttpServer;
using updatetest::Route;

// Runs Lua scripts inside the real program and checks their printed lines and the files left
// behind. Each test puts its assets or HTTP routes in place, writes its script as the logo widget
// and calls runUntil(), which starts the program, waits for a line and stops it with a signal.
// Everything lives under one temporary folder per test, so two runs within a test share the same
// cache and data, which the interrupted download relies on.
class DataE2ETest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(_root.empty()); }
    void script(const std::string& body) const {
        writeFile(_root / "assets/script/logo/logo_widget.lua", body);
    }
    // The wait uses EXPECT because ASSERT cannot be used in a function that returns a value; after
    // a miss the child is still signalled and waited for. The pattern is matched against output,
    // so it should end in something that marks a finished line.
    RunResult runUntil(const std::string& pattern) const {
        std::vector<std::string> argv = folderArgs(_root);
        argv.insert(argv.begin(), CITADEL_BIN);
        argv.insert(argv.end(), {"--app-version", "2.0", "--seconds", "20"});
        ChildProcess child(argv, _root / "out.txt", _root / "err.txt");
        EXPECT_TRUE(child.waitForOutput(pattern)) << child.out() << child.err();
        child.signal(SIGTERM);
        return child.wait();
    }

    TempDir _tmp{"citadel-data-e2e"};
    const fs::path _root = _tmp.path();
};

TEST_F(DataE2ETest, DatabaseAndXmlFromScripts) {
    // SQLite creates a missing database file but not its parent folders.
    fs::create_directories(_root / "assets/db");
    sqlite3* db = nullptr;
    sqlite3_open((_root / "assets/db/game.db").c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE hero (id INTEGER, name TEXT); INSERT INTO hero VALUES (1, 'Ana');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // One element of another name sits between the items, so asking for "item" gives 2 and asking
    // for everything gives 3. The second item has no n, which the script shows as "-".
    writeFile(_root / "assets/data/list.xml",
              "<list><item id=\"a\" n=\"1\"/><other/><item id=\"b\"/></list>");
    script(R"lua(
print("init " .. tostring(SqliteDB:init("db/game.db")))
local db = SqliteDB:getDatabase("db/game.db")
print("same " .. tostring(db == SqliteDB:getDatabase("db/game.db")))
print("insert " .. db:execute("INSERT INTO hero VALUES (2, NULL)"))
print("bad " .. db:execute("INSERT INTO nowhere VALUES (1)"))
for i, row in ipairs(db:filter("SELECT id, name FROM hero ORDER BY id")) do
    print("row " .. i .. " " .. row.id .. " [" .. row.name .. "]")
end
print("missing " .. tostring(SqliteDB:getDatabase("no/such/dir/x.db")))
local doc = XmlReader:loadXML("data/list.xml")
local root = doc:getRootElement()
for i, item in ipairs(root:getElements("item")) do
    local attrs = item:getAttributes()
    print("item " .. i .. " " .. item:getAttribute("id") .. " n=" .. (attrs.n or "-") .. " [" .. item:getAttribute("zz") .. "]")
end
print("all " .. #root:getElements())
print("parse " .. tostring(XmlReader:parseXML("data/list.xml", function(node) print("walk " .. tolua.type(node) .. " " .. node:getAttribute("id")) end)))
print("nothing " .. tostring(XmlReader:loadXML("data/none.xml")))
print("done")
)lua");
    RunResult r = runUntil("(^|\n)done\n");
    EXPECT_TRUE(r.printed("init true")) << r.out << r.err;
    EXPECT_TRUE(r.printed("same true"));
    // The number is SQLite's result code, not a row count: 0 is success and 1 the general error
    // seen on the next line.
    EXPECT_TRUE(r.printed("insert 0"));
    EXPECT_TRUE(r.printed("bad 1"));
    // The literal is split because a hex escape takes as many hex digits as follow: unsplit, the
    // "ca" of "cause" would become part of \xAC.
    EXPECT_TRUE(
        r.logged("execute sql error:1 \xA3\xAC"
                 "cause by:no such table: nowhere"));
    EXPECT_TRUE(r.printed("row 1 1 [Ana]"));
    // The NULL name arrives as an empty string; a nil would have stopped the script at the
    // concatenation.
    EXPECT_TRUE(r.printed("row 2 2 []"));
    EXPECT_TRUE(r.printed("missing nil"));
    // A missing attribute reads as an empty string through getAttribute, but is absent from the
    // getAttributes table.
    EXPECT_TRUE(r.printed("item 1 a n=1 []"));
    EXPECT_TRUE(r.printed("item 2 b n=- []"));
    EXPECT_TRUE(r.printed("all 3"));
    EXPECT_TRUE(r.printed("walk XmlNode a"));
    EXPECT_TRUE(r.printed("parse true"));
    EXPECT_TRUE(r.printed("nothing nil"));
    // The database was placed under assets, yet the one in use is found under data, with Ana's row
    // in it.
    EXPECT_TRUE(fs::exists(_root / "data/db/game.db"));
}

TEST_F(DataE2ETest, DownloadQueueFromScripts) {
    // Of the three downloads one succeeds, one has an empty address and one asks for a path with
    // no route. The callbacks count down from 3, so "done" comes only after each has reported, in
    // whatever order.
    HttpServer server;
    server.route("/pic.png", Route(200, std::string(3000, 'p')));
    script(R"lua(
local http = HttpHelper:getInstance()
local left = 3
local function finish() left = left - 1; if left == 0 then print("done") end end
http:init(function(key, path) print("complete " .. key .. " " .. path); finish() end,
          function(key, code) print("error " .. key .. " " .. code); finish() end)
http:download(")lua" +
           server.url("/pic.png") + R"lua(", "pic.png", "picture")
http:download("", "empty.png")
http:download(")lua" +
           server.url("/gone.png") + R"lua(", "gone.png")
)lua");
    RunResult r = runUntil("(^|\n)done\n");
    EXPECT_TRUE(r.printed("complete picture " + (_root / "cache/pic.png").string())) << r.out << r.err;
    // Without a third argument the file name serves as the key.
    EXPECT_TRUE(r.printed("error empty.png -1"));
    EXPECT_TRUE(r.printed("error gone.png 1"));
    EXPECT_FALSE(fs::exists(_root / "cache/gone.png"));
}

}  // namespace

TEST_F(DataE2ETest, ADownloadKilledMidwayIsFetchedAgainByTheNextRun) {
    const std::string picture(150000, 'p');
    HttpServer server;
    // The response is slowed so that the kill can fall in the middle of the transfer.
    server.route("/big.png", Route(200, picture).slow(20));
    script(R"lua(
local http = HttpHelper:getInstance()
http:init(function(key, path) print("complete " .. key) end,
          function(key, code) print("error " .. key .. " " .. code) end,
          function(key, now, total) print("progress " .. key .. " " .. now .. "/" .. total) end)
http:download(")lua" +
           server.url("/big.png") + R"lua(", "big.png")
)lua");
    std::vector<std::string> argv = folderArgs(_root);
    argv.insert(argv.begin(), CITADEL_BIN);
    {
        ChildProcess child(argv, _root / "out.txt", _root / "err.txt");
        // Five digits before the slash means 10000 to 99999 bytes: the transfer is well under way
        // but not finished.
        ASSERT_TRUE(child.waitForOutput("progress big.png [1-9][0-9]{4}/150000")) << child.out() << child.err();
        // SIGKILL cannot be caught, so the program gets no chance to tidy up or finish the file.
        child.signal(SIGKILL);
        child.wait();
    }
    EXPECT_FALSE(fs::exists(_root / "cache/big.png"));

    server.route("/big.png", Route(200, picture));
    // Waiting for either outcome lets a failed download end the wait at once.
    RunResult second = runUntil("(^|\n)(complete|error) ");
    EXPECT_TRUE(second.printed("complete big.png")) << second.out << second.err;
    // One request per run shows that the second run went back to the server.
    EXPECT_EQ(server.requests("/big.png"), 2);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing 150000 bytes twice.
    EXPECT_TRUE(readFile(_root / "cache/big.png") == picture);
    EXPECT_FALSE(fs::exists(_root / "cache/big.png.part"));
}

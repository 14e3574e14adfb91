/*
 * Checks how a packaged SQLite database is installed into the writable folder and how queries run
 * on it. Each test gets two temporary folders, one acting as the package and one as the writable
 * path. SqliteDB::init copies the file when it is not there yet or the application version has
 * changed, and getDatabase then opens it and caches the connection by name. That cache outlives a
 * test, so tests that need their own state use a database name of their own. Without init, a
 * packaged file is opened where it lies and refuses writes.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "DataTestSupport.h"
#include "data/SqliteDB.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/io/UserDefault.h"

namespace {

namespace fs = std::filesystem;

// A minimal application whose one use here is to carry the version name that init records in its
// marker.
class TestApplication : public engine::Application {
public:
    bool onLaunch() override { return true; }
};

// Writes an SQLite database at `path` made by running `sql`.
void makeDatabase(const std::string& path, const std::string& sql) {
    // SQLite creates a missing file but not missing folders.
    fs::create_directories(fs::path(path).parent_path());
    sqlite3* db = nullptr;
    // A fatal assertion needs a function returning void and ends just this helper, so the calling
    // test runs on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

class SqliteDBTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file utilities and stored defaults are shared by the whole process, so they are
        // reset before this test's folders are set, and again in TearDown.
        testsupport::freshProcessState();
        auto* files = engine::FileUtils::getInstance();
        files->setDefaultResourceRootPath(_assets.path());
        files->setWritablePath(_data.path());
        // The package is the default root and the writable folder is the sole search path given,
        // so an installed copy and the packaged one can be told apart by folder.
        files->setSearchPaths({_data.folder()});
        _app.setVersionName("1.0.0");
        // Row counts in the tests start from these two heroes. The NULL title serves to show how
        // NULL is returned.
        makeDatabase(_assets.folder() + "db/game.db",
                     "CREATE TABLE hero (id INTEGER, name TEXT, title TEXT);"
                     "INSERT INTO hero VALUES (1, 'Ana', NULL);"
                     "INSERT INTO hero VALUES (2, 'Bo', 'Sir');");
    }
    void TearDown() override { testsupport::freshProcessState(); }
    std::string installed() const { return _data.folder() + "db/game.db"; }
    // The marker key is "db_" plus the file name without its folder, so db/game.db is stored under
    // db_game.db. Its value is the version that was current at the last install attempt.
    static std::string marker() { return engine::UserDefault::getInstance()->getStringForKey("db_game.db"); }

    TempDir _assets, _data;
    TestApplication _app;
};

TEST_F(SqliteDBTest, InstallsOnFirstUseAndAgainAfterAnApplicationChange) {
    engine::LogCapture log;
    ASSERT_TRUE(SqliteDB::init("db/game.db"));
    EXPECT_TRUE(fs::exists(installed()));
    EXPECT_EQ(marker(), "1.0.0");
    EXPECT_TRUE(log.contains("init database db/game.db ... "));
    EXPECT_TRUE(log.contains("init database db/game.db ok! "));

    // Same version, file present: nothing is copied, local changes stay.
    makeDatabase(installed(), "CREATE TABLE local (x INTEGER);");
    // With the log emptied, the missing "init database" message proves that the second call copied
    // nothing.
    log.clear();
    EXPECT_TRUE(SqliteDB::init("db/game.db"));
    EXPECT_FALSE(log.contains("init database"));

    // A new application build brings a fresh copy.
    _app.setVersionName("1.1.0");
    EXPECT_TRUE(SqliteDB::init("db/game.db"));
    EXPECT_EQ(marker(), "1.1.0");
    // A plain SQLite connection is used so that this check adds nothing to the connection cache.
    sqlite3* db = nullptr;
    sqlite3_open(installed().c_str(), &db);
    // The query has to fail: the table added locally went away when the fresh copy replaced the
    // file.
    EXPECT_NE(sqlite3_exec(db, "SELECT * FROM local", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // No temporary file is left beside it.
    for (const auto& entry : fs::directory_iterator(fs::path(installed()).parent_path()))
        EXPECT_EQ(entry.path().filename(), "game.db");
}

TEST_F(SqliteDBTest, FailedCopyReturnsFalseButUpdatesTheMarker) {
    EXPECT_FALSE(SqliteDB::init("db/missing.db"));
    // The marker is written even though the copy failed, so a current marker alone does not prove
    // that the file exists.
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("db_missing.db"), "1.0.0");
    EXPECT_FALSE(fs::exists(_data.folder() + "db/missing.db"));
}

TEST_F(SqliteDBTest, QueriesReturnRowsOfColumnTexts) {
    ASSERT_TRUE(SqliteDB::init("db/game.db"));
    SqliteDB* db = SqliteDB::getDatabase("db/game.db");
    ASSERT_NE(db, nullptr);
    // The second request for the same name returns the cached connection.
    EXPECT_EQ(SqliteDB::getDatabase("db/game.db"), db);

    SqliteDB::Rows rows = db->filter("SELECT id, name, title FROM hero ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    // Values come back as text, so the integer 1 is "1". NULL becomes empty text and can't be told
    // from an empty string in a Row.
    EXPECT_EQ(rows[0], (SqliteDB::Row{{"id", "1"}, {"name", "Ana"}, {"title", ""}}));
    EXPECT_EQ(rows[1].at("title"), "Sir");
    // The first of two equal column names wins.
    rows = db->filter("SELECT name AS x, title AS x FROM hero WHERE id = 2");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (SqliteDB::Row{{"x", "Bo"}}));

    EXPECT_EQ(db->execute("INSERT INTO hero VALUES (3, 'Cy', NULL)"), SQLITE_OK);
    EXPECT_EQ(db->filter("SELECT * FROM hero").size(), 3u);

    engine::LogCapture log;
    EXPECT_EQ(db->execute("INSERT INTO nowhere VALUES (1)"), SQLITE_ERROR);
    // The literal is split after \xAC because a hex escape swallows every hex digit that follows,
    // and "cause" begins with two of them. The number 1 is SQLITE_ERROR.
    EXPECT_TRUE(
        log.contains("execute sql error:1 \xA3\xAC"
                     "cause by:no such table: nowhere"));
    // The rows before the error come back.
    rows = db->filter("SELECT name FROM hero ORDER BY id; SELECT * FROM nowhere");
    // The first statement had delivered its three rows before the second failed. The caller still
    // gets them, and the failure shows only in the log.
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_TRUE(
        log.contains("filter error:1 \xA3\xAC"
                     "cause by:no such table: nowhere"));
}

TEST_F(SqliteDBTest, ReinstallingUnderAnOpenConnectionLeavesThatConnectionWhole) {
    // Connections are cached for the process: this test has a database of its own.
    fs::copy_file(_assets.folder() + "db/game.db", _assets.folder() + "db/live.db");
    ASSERT_TRUE(SqliteDB::init("db/live.db"));
    SqliteDB* db = SqliteDB::getDatabase("db/live.db");
    ASSERT_NE(db, nullptr);
    // The extra row tells the two files apart: three rows in the one already open, two in a fresh
    // copy.
    ASSERT_EQ(db->execute("INSERT INTO hero VALUES (9, 'Live', NULL)"), SQLITE_OK);
    _app.setVersionName("2.0.0");
    // The install has to put a new file in place of the old one. Overwriting the contents in place
    // would change pages under the open connection.
    ASSERT_TRUE(SqliteDB::init("db/live.db"));
    // The open connection still reads the file it opened, intact.
    EXPECT_EQ(db->filter("SELECT * FROM hero").size(), 3u);
    // SQLite answers this check with a single row holding "ok" when it finds no damage.
    EXPECT_EQ(db->filter("PRAGMA integrity_check")[0].begin()->second, "ok");
    // The installed file is the fresh packaged copy.
    sqlite3* fresh = nullptr;
    sqlite3_open((_data.folder() + "db/live.db").c_str(), &fresh);
    int count = 0;
    // SQLite calls this once per row. The comma expression counts and then returns 0, since any
    // other value would stop the query.
    sqlite3_exec(
        fresh, "SELECT * FROM hero", [](void* n, int, char**, char**) { return ++*static_cast<int*>(n), 0; },
        &count, nullptr);
    sqlite3_close(fresh);
    EXPECT_EQ(count, 2);
}

TEST_F(SqliteDBTest, BoundValuesStayData) {
    fs::copy_file(_assets.folder() + "db/game.db", _assets.folder() + "db/bound.db");
    ASSERT_TRUE(SqliteDB::init("db/bound.db"));
    SqliteDB* db = SqliteDB::getDatabase("db/bound.db");
    ASSERT_NE(db, nullptr);
    // A player's text that closes the literal and appends a statement of its own.
    const std::string hostile = "x', NULL); drop table hero; --";
    // The integer is spelled int64_t to match the bound kind, and std::monostate binds NULL.
    EXPECT_EQ(db->execute("INSERT INTO hero VALUES (?, ?, ?)", {int64_t{7}, hostile, std::monostate{}}),
              SQLITE_OK);
    SqliteDB::Rows rows = db->filter("SELECT name, title FROM hero WHERE id = ?", {int64_t{7}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (SqliteDB::Row{{"name", hostile}, {"title", ""}}));
    EXPECT_EQ(db->filter("SELECT id FROM hero WHERE name = ?", {hostile}).size(), 1u);
    EXPECT_EQ(db->filter("SELECT * FROM hero").size(), 3u);  // the table is still there
    // IS is needed because "= NULL" matches no row. The two matches are Ana and the row just
    // inserted.
    EXPECT_EQ(db->filter("SELECT id FROM hero WHERE title IS ?", {std::monostate{}}).size(), 2u);
    // A double bound as an integer would be cut to 2 and give 4.
    EXPECT_EQ(db->filter("SELECT ? * 2 AS x", {2.5})[0].at("x"), "5.0");

    engine::LogCapture log;
    // A count that does not match the placeholders, a second statement, a statement that fails.
    EXPECT_EQ(db->execute("INSERT INTO hero VALUES (?, ?, ?)", {int64_t{8}, std::string("Cy")}),
              SQLITE_RANGE);
    // 25 is SQLITE_RANGE. SQLite itself would take the unbound third placeholder as NULL and
    // insert the row, so the count has to be compared beforehand.
    EXPECT_TRUE(
        log.contains("execute sql error:25 \xA3\xAC"
                     "cause by:2 values for 3 placeholders"));
    // A refused query returns no rows, the same as one without a match. Only the log tells them
    // apart.
    EXPECT_TRUE(db->filter("SELECT name FROM hero WHERE id = ?", {int64_t{1}, int64_t{2}}).empty());
    EXPECT_TRUE(
        log.contains("filter error:25 \xA3\xAC"
                     "cause by:2 values for 1 placeholders"));
    // The refusal comes before the first statement runs: the hero with id 1 is still counted
    // below.
    EXPECT_EQ(db->execute("DELETE FROM hero WHERE id = ?; DROP TABLE hero", {int64_t{1}}), SQLITE_MISUSE);
    EXPECT_TRUE(
        log.contains("execute sql error:21 \xA3\xAC"
                     "cause by:bound values take a single statement"));
    EXPECT_EQ(db->execute("INSERT INTO nowhere VALUES (?)", {int64_t{1}}), SQLITE_ERROR);
    EXPECT_TRUE(
        log.contains("execute sql error:1 \xA3\xAC"
                     "cause by:no such table: nowhere"));
    // Ana, Bo and the bound row remain, so none of the refused calls changed the table.
    EXPECT_EQ(db->filter("SELECT * FROM hero").size(), 3u);
    // Blanks and a comment after the statement are no second statement.
    EXPECT_EQ(db->execute("DELETE FROM hero WHERE id = ?; -- the probe row\n", {int64_t{7}}), SQLITE_OK);
    EXPECT_EQ(db->filter("SELECT * FROM hero").size(), 2u);
}

// Reads a file whole, to see that the packaged copy did not change.
std::string bytesOf(const std::string& path) {
    // Binary mode keeps the bytes as stored. A file that can't be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SqliteDBTest, PackagedDatabaseNotInstalledOpensReadOnly) {
    // Names that resolve to the package's own copy: directly, and through the writable search path.
    makeDatabase(_assets.folder() + "shipped.db",
                 "CREATE TABLE hero (id INTEGER, name TEXT);"
                 "INSERT INTO hero VALUES (1, 'Ana');");
    const std::string shipped = _assets.folder() + "shipped.db";
    const std::string before = bytesOf(shipped);
    // This path leaves the writable folder and enters the package folder beside it. Read-only
    // opening must therefore depend on where the resolved file lies, not on how the name looks.
    const std::string climbing = "../" + _assets.path().filename().string() + "/shipped.db";
    for (const std::string& name : {std::string("shipped.db"), climbing}) {
        SCOPED_TRACE(name);
        SqliteDB* db = SqliteDB::getDatabase(name.c_str());
        ASSERT_NE(db, nullptr);
        // Reading must work first, so that the refused write below can't be blamed on a connection
        // that never opened.
        ASSERT_EQ(db->filter("SELECT name FROM hero").size(), 1u);
        engine::LogCapture log;
        EXPECT_EQ(db->execute("INSERT INTO hero VALUES (2, 'Bo')"), SQLITE_READONLY);
        EXPECT_TRUE(
            log.contains("execute sql error:8 \xA3\xAC"
                         "cause by:attempt to write a readonly database"));
        EXPECT_EQ(db->filter("SELECT name FROM hero").size(), 1u);
    }
    EXPECT_EQ(bytesOf(shipped), before);
    // SQLite puts its rollback journal beside the database, so a leftover one would mean that a
    // write had begun in the package folder.
    EXPECT_FALSE(fs::exists(_assets.folder() + "shipped.db-journal"));

    // A database found nowhere is made in the writable path and takes writes.
    SqliteDB* fresh = SqliteDB::getDatabase("fresh.db");
    ASSERT_NE(fresh, nullptr);
    // Without bound values, execute accepts several statements in one text, unlike the bound form.
    EXPECT_EQ(fresh->execute("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)"), SQLITE_OK);
    EXPECT_TRUE(fs::exists(_data.folder() + "fresh.db"));
    EXPECT_FALSE(fs::exists(_assets.folder() + "fresh.db"));
}

TEST_F(SqliteDBTest, UnopenableDatabaseIsNotCached) {
    // A folder under the requested name can't be opened as a database, which gives error 14,
    // SQLITE_CANTOPEN.
    fs::create_directories(_data.folder() + "adir");
    engine::LogCapture log;
    EXPECT_EQ(SqliteDB::getDatabase("adir"), nullptr);
    EXPECT_TRUE(log.contains("open " + _data.path().string() +
                             "/adir error:14 \xA3\xAC"
                             "cause by:"));
    // A cached failure would be handed out for the rest of the process, so the cache is inspected
    // directly.
    EXPECT_EQ(SqliteDB::s_cache.count("adir"), 0u);
}

}  // namespace

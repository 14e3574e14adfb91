/*
 * Installs, opens and queries SQLite databases. init copies a packaged database into the writable
 * path; getDatabase looks a name up in s_cache and connects when it is new. Plain SQL goes through
 * execLogged to sqlite3_exec, which may run several statements, while SQL with values goes through
 * runBound, which prepares, binds and steps a single one. Both reach SQLite through the function
 * table that sqlite() fills at its first call. Run init before getDatabase, because a cached
 * connection stays with the file it opened.
 */
#include "data/SqliteDB.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "data/StringHelper.h"
#include "engine/base/Application.h"
#include "engine/base/LazyLibrary.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"

std::map<std::string, SqliteDB*>& SqliteDB::s_cache = *new std::map<std::string, SqliteDB*>();

namespace {

// The few SQLite functions the databases use; SQLite is loaded at the first connection.
struct Sqlite {
    decltype(&::sqlite3_open) open;
    decltype(&::sqlite3_open_v2) open_v2;
    decltype(&::sqlite3_close) close;
    decltype(&::sqlite3_exec) exec;
    decltype(&::sqlite3_free) free;
    decltype(&::sqlite3_errmsg) errmsg;
    decltype(&::sqlite3_prepare_v2) prepare;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_step) step;
    decltype(&::sqlite3_bind_parameter_count) bind_parameter_count;
    decltype(&::sqlite3_bind_null) bind_null;
    decltype(&::sqlite3_bind_int64) bind_int64;
    decltype(&::sqlite3_bind_double) bind_double;
    decltype(&::sqlite3_bind_text64) bind_text64;
    decltype(&::sqlite3_column_count) column_count;
    decltype(&::sqlite3_column_name) column_name;
    decltype(&::sqlite3_column_text) column_text;
    decltype(&::sqlite3_column_bytes) column_bytes;
};

// Null when SQLite cannot be loaded (logged once).
const Sqlite* sqlite() {
    // bindTable writes through pointers into s, so s has to exist first. Both statics are
    // initialized once, and later calls return the same result, null included.
    static Sqlite s{};
    static const Sqlite* const loaded =
        engine::LazyLibrary::bindTable("libsqlite3.so.0", s,
                                       {{"sqlite3_open", &s.open},
                                        {"sqlite3_open_v2", &s.open_v2},
                                        {"sqlite3_close", &s.close},
                                        {"sqlite3_exec", &s.exec},
                                        {"sqlite3_free", &s.free},
                                        {"sqlite3_errmsg", &s.errmsg},
                                        {"sqlite3_prepare_v2", &s.prepare},
                                        {"sqlite3_finalize", &s.finalize},
                                        {"sqlite3_step", &s.step},
                                        {"sqlite3_bind_parameter_count", &s.bind_parameter_count},
                                        {"sqlite3_bind_null", &s.bind_null},
                                        {"sqlite3_bind_int64", &s.bind_int64},
                                        {"sqlite3_bind_double", &s.bind_double},
                                        {"sqlite3_bind_text64", &s.bind_text64},
                                        {"sqlite3_column_count", &s.column_count},
                                        {"sqlite3_column_name", &s.column_name},
                                        {"sqlite3_column_text", &s.column_text},
                                        {"sqlite3_column_bytes", &s.column_bytes}});
    return loaded;
}

// sqlite3_exec with the failure logged under what, naming SQLite's own message.
int execLogged(const Sqlite& lib, sqlite3* db, const std::string& sql,
               int (*callback)(void*, int, char**, char**), void* arg, const char* what) {
    char* message = nullptr;
    const int rc = lib.exec(db, sql.c_str(), callback, arg, &message);
    if (rc != SQLITE_OK) SqliteDB::logFailure(what, rc, message ? message : lib.errmsg(db));
    lib.free(message);
    return rc;
}

int bindValue(const Sqlite& lib, sqlite3_stmt* statement, int index, const SqliteDB::Value& value) {
    if (const auto* n = std::get_if<int64_t>(&value)) return lib.bind_int64(statement, index, *n);
    if (const auto* x = std::get_if<double>(&value)) return lib.bind_double(statement, index, *x);
    // The length is given in bytes, so text with a zero byte inside is bound whole.
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the value need not outlive the call.
    if (const auto* text = std::get_if<std::string>(&value))
        return lib.bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return lib.bind_null(statement, index);
}

// The current result row, as loadRecord builds one.
SqliteDB::Row rowOf(const Sqlite& lib, sqlite3_stmt* statement) {
    SqliteDB::Row row;
    const int count = lib.column_count(statement);
    for (int i = 0; i < count; ++i) {
        const char* name = lib.column_name(statement, i);
        // column_text comes before column_bytes because it may convert the value, and the size
        // must be that of the converted text: the integer 42 gives "42" and size 2.
        const auto* text = reinterpret_cast<const char*>(lib.column_text(statement, i));
        const auto size = static_cast<size_t>(lib.column_bytes(statement, i));
        // A NULL becomes an empty string. emplace keeps the first of two columns with the same
        // name: SELECT 1 AS a, 2 AS a gives a = "1".
        row.emplace(name ? name : "", text ? std::string(text, size) : std::string());
    }
    return row;
}

// Runs the one statement of sql with its placeholders bound, collecting the result rows into rows
// when given. Values bound to a statement list would leave unclear which statement takes which, so
// anything after the first statement but blanks and comments is refused.
int runBound(const Sqlite& lib, sqlite3* db, const std::string& sql, const SqliteDB::Values& values,
             SqliteDB::Rows* rows, const char* what) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int rc = lib.prepare(db, sql.c_str(), -1, &statement, &tail);
    if (rc != SQLITE_OK) {
        SqliteDB::logFailure(what, rc, lib.errmsg(db));
        return rc;
    }
    // Failures from here on leave through this lambda, so the statement is logged and finalized in
    // one place.
    const auto fail = [&](int code, const std::string& cause) {
        SqliteDB::logFailure(what, code, cause.c_str());
        lib.finalize(statement);
        return code;
    };
    // Compiling the tail tells blanks from SQL: "DELETE FROM t; -- done" leaves next null and
    // passes, while "DELETE FROM t; DELETE FROM u" is refused before either runs. A tail that does
    // not compile is refused too.
    if (tail && *tail) {
        sqlite3_stmt* next = nullptr;
        const int nextRc = lib.prepare(db, tail, -1, &next, nullptr);
        lib.finalize(next);
        if (nextRc != SQLITE_OK || next) return fail(SQLITE_MISUSE, "bound values take a single statement");
    }
    // SQLite reports the highest parameter index, so "a = ?1 OR b = ?1" takes one value. SQL
    // without a statement counts as 0, and values given with it fail.
    const int placeholders = statement ? lib.bind_parameter_count(statement) : 0;
    if (static_cast<size_t>(placeholders) != values.size())
        return fail(SQLITE_RANGE, std::to_string(values.size()) + " values for " +
                                      std::to_string(placeholders) + " placeholders");
    if (statement == nullptr) return SQLITE_OK;  // blanks or comments only
    for (size_t i = 0; i < values.size(); ++i) {
        rc = bindValue(lib, statement, static_cast<int>(i + 1), values[i]);
        if (rc != SQLITE_OK) return fail(rc, lib.errmsg(db));
    }
    // Stepping goes on to the end even when rows is null, since the statement is complete only at
    // SQLITE_DONE. Rows added before a failing step stay in rows, so filter then returns a partial
    // list.
    while ((rc = lib.step(statement)) == SQLITE_ROW)
        if (rows) rows->push_back(rowOf(lib, statement));
    if (rc != SQLITE_DONE) return fail(rc, lib.errmsg(db));
    lib.finalize(statement);
    return SQLITE_OK;
}

// The installed copy is written beside the old one and renamed over it, so a connection that has the
// old file open keeps reading that file whole.
bool installCopy(const std::string& name, const std::string& path) {
    // The temporary file sits in the target folder so that the rename stays within one file
    // system. mkstemp replaces the X's in temp with a unique ending and creates the file; its
    // descriptor is not needed, as copyAsset takes the path.
    std::string temp = path + ".install-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::close(fd);
    auto* files = engine::FileUtils::getInstance();
    if (!files->copyAsset(name, temp) || !files->renameFile(temp, path)) {
        files->removeFile(temp);
        return false;
    }
    return true;
}

// True when path lies inside folder once links and "..", "." are resolved.
bool isInside(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    if (folder.empty()) return false;
    std::error_code error;
    // weakly_canonical accepts a path whose last parts do not exist, as with a database about to
    // be created.
    const fs::path file = fs::weakly_canonical(path, error);
    if (error) return false;
    fs::path base = fs::weakly_canonical(folder, error);
    if (error) return false;
    // A trailing slash leaves an empty last component that would match nothing in file, so it is
    // dropped.
    if (base.filename().empty()) base = base.parent_path();
    // Whole components are compared: /data/app contains /data/app/x.db but not /data/app2/x.db,
    // which a plain text prefix would accept.
    const auto [rest, unused] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    return rest == base.end();
}

}  // namespace

bool SqliteDB::init(const char* name) {
    if (name == nullptr) return false;
    auto* files = engine::FileUtils::getInstance();
    auto* store = engine::UserDefault::getInstance();
    const std::string path = files->getWritablePath() + name;
    // The marker's key is the name with its slashes replaced: "db/items.db" is stored under
    // "db_items.db".
    const std::string key = StringHelper::replace(name, "/", "_");
    const std::string stored = store->getStringForKey(key);
    // The installed application's version, as the update manager reports it.
    engine::Application* application = engine::Application::getInstance();
    const std::string app = application ? application->getVersionName() : std::string();
    // The marker alone is not enough, since the file can be gone while the marker is still stored.
    if (stored == app && files->isFileExist(path)) return true;

    engine::log("init database %s ... ", name);
    // The name may contain folders, and mkstemp in installCopy needs the target folder to exist.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) files->createDirectory(path.substr(0, slash));
    const bool copied = installCopy(name, path);
    store->setStringForKey(key, app);
    store->flush();
    engine::log("init database %s ok! ", name);
    return copied;
}

SqliteDB* SqliteDB::getDatabase(const char* name) {
    if (name == nullptr) return nullptr;
    auto it = s_cache.find(name);
    if (it != s_cache.end()) return it->second;
    auto* db = new SqliteDB(name);
    // SQLite can hand out a handle even when opening fails, and the destructor does not close it,
    // so close comes before release. The failure is not cached, so a later call tries again.
    if (db->connect() != SQLITE_OK) {
        db->close();
        db->release();
        return nullptr;
    }
    s_cache[name] = db;
    return db;
}

SqliteDB::SqliteDB(std::string name) : _name(std::move(name)) {}

SqliteDB::~SqliteDB() = default;

int SqliteDB::connect() {
    auto* files = engine::FileUtils::getInstance();
    const std::string writable = files->getWritablePath();
    std::string full = files->fullPathForFilename(_name);
    // Not found anywhere: the database is made in the writable path, where an installed one would be.
    if (full.empty()) full = writable + _name;
    // Found among the packaged files (read-only on a device), not installed by init: scripts may read
    // it but never change the package's copy.
    const bool readOnly = !isInside(full, writable);
    const Sqlite* lib = sqlite();
    // This code stands when SQLite could not be loaded, so getDatabase sees a failed connection.
    int rc = SQLITE_CANTOPEN;
    if (lib && readOnly)
        rc = lib->open_v2(full.c_str(), &_handle, SQLITE_OPEN_READONLY, nullptr);
    else if (lib)
        rc = lib->open(full.c_str(), &_handle);
    if (rc != SQLITE_OK)
        engine::log(
            "open %s error:%d \xA3\xAC"
            "cause by:%s\n",
            full.c_str(), rc, "");
    return rc;
}

void SqliteDB::close() {
    // Only connect sets the handle, and only with SQLite loaded, so sqlite() cannot be null here.
    // Clearing the handle makes a second close do nothing.
    if (_handle) sqlite()->close(_handle);
    _handle = nullptr;
}

// The text may hold several statements; they run in order up to the first that fails, and outside
// a transaction the earlier ones keep their effect.
int SqliteDB::execute(const std::string& sql) {
    const Sqlite* lib = sqlite();
    if (lib == nullptr) return SQLITE_MISUSE;
    return execLogged(*lib, _handle, sql, nullptr, nullptr, "execute sql");
}

// Rows of all statements in sql land in one list, including those read before a failure. An empty
// list can mean no match or an error; the log tells which.
SqliteDB::Rows SqliteDB::filter(const std::string& sql, const char*, ...) {
    Rows rows;
    const Sqlite* lib = sqlite();
    if (lib == nullptr) return rows;
    execLogged(*lib, _handle, sql, &SqliteDB::loadRecord, &rows, "filter");
    return rows;
}

int SqliteDB::execute(const std::string& sql, const Values& values) {
    const Sqlite* lib = sqlite();
    if (lib == nullptr) return SQLITE_MISUSE;
    return runBound(*lib, _handle, sql, values, nullptr, "execute sql");
}

SqliteDB::Rows SqliteDB::filter(const std::string& sql, const Values& values) {
    Rows rows;
    const Sqlite* lib = sqlite();
    if (lib == nullptr) return rows;
    runBound(*lib, _handle, sql, values, &rows, "filter");
    return rows;
}

void SqliteDB::logFailure(const char* what, int rc, const char* cause) {
    // The literal is split because a hex escape takes every hex digit after it: joined, the "ca"
    // of "cause" would become part of \xAC.
    engine::log(
        "%s error:%d \xA3\xAC"
        "cause by:%s\n",
        what, rc, cause);
}

int SqliteDB::loadRecord(void* result, int count, char** values, char** names) {
    Row row;
    // SQLite passes NULL as a null pointer, stored here as empty text. Values arrive as C strings,
    // so one with a zero byte is cut there, unlike in rowOf.
    for (int i = 0; i < count; ++i) row.emplace(names[i], values[i] ? values[i] : "");
    static_cast<Rows*>(result)->push_back(std::move(row));
    // Any other result would make sqlite3_exec stop with SQLITE_ABORT.
    return 0;
}

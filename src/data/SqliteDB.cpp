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
};

// Null when SQLite cannot be loaded (logged once).
const Sqlite* sqlite() {
    static const Sqlite* const loaded = []() -> const Sqlite* {
        static engine::LazyLibrary lib("libsqlite3.so.0");
        static Sqlite s{};
        if (!lib.bind({{"sqlite3_open", &s.open},
                       {"sqlite3_open_v2", &s.open_v2},
                       {"sqlite3_close", &s.close},
                       {"sqlite3_exec", &s.exec},
                       {"sqlite3_free", &s.free},
                       {"sqlite3_errmsg", &s.errmsg}}))
            return nullptr;
        return &s;
    }();
    return loaded;
}

// sqlite3_exec with the failure logged under what, naming SQLite's own message.
int execLogged(const Sqlite& lib, sqlite3* db, const std::string& sql,
               int (*callback)(void*, int, char**, char**), void* arg, const char* what) {
    char* message = nullptr;
    const int rc = lib.exec(db, sql.c_str(), callback, arg, &message);
    if (rc != SQLITE_OK)
        engine::log(
            "%s error:%d \xA3\xAC"
            "cause by:%s\n",
            what, rc, message ? message : lib.errmsg(db));
    lib.free(message);
    return rc;
}

// The installed copy is written beside the old one and renamed over it, so a connection that has the
// old file open keeps reading that file whole.
bool installCopy(const std::string& name, const std::string& path) {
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
    const fs::path file = fs::weakly_canonical(path, error);
    if (error) return false;
    fs::path base = fs::weakly_canonical(folder, error);
    if (error) return false;
    if (base.filename().empty()) base = base.parent_path();
    const auto [rest, unused] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    return rest == base.end();
}

}  // namespace

bool SqliteDB::init(const char* name) {
    if (name == nullptr) return false;
    auto* files = engine::FileUtils::getInstance();
    auto* store = engine::UserDefault::getInstance();
    const std::string path = files->getWritablePath() + name;
    const std::string key = StringHelper::replace(name, "/", "_");
    const std::string stored = store->getStringForKey(key);
    // The installed application's version, as the update manager reports it.
    engine::Application* application = engine::Application::getInstance();
    const std::string app = application ? application->getVersionName() : std::string();
    if (stored == app && files->isFileExist(path)) return true;

    engine::log("init database %s ... ", name);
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
    if (_handle) sqlite()->close(_handle);
    _handle = nullptr;
}

int SqliteDB::execute(const std::string& sql) {
    const Sqlite* lib = sqlite();
    if (lib == nullptr) return SQLITE_MISUSE;
    return execLogged(*lib, _handle, sql, nullptr, nullptr, "execute sql");
}

SqliteDB::Rows SqliteDB::filter(const std::string& sql, const char*, ...) {
    Rows rows;
    const Sqlite* lib = sqlite();
    if (lib == nullptr) return rows;
    execLogged(*lib, _handle, sql, &SqliteDB::loadRecord, &rows, "filter");
    return rows;
}

int SqliteDB::loadRecord(void* result, int count, char** values, char** names) {
    Row row;
    for (int i = 0; i < count; ++i) row.emplace(names[i], values[i] ? values[i] : "");
    static_cast<Rows*>(result)->push_back(std::move(row));
    return 0;
}

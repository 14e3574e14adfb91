#include "data/SqliteDB.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "data/StringHelper.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "update/UpgradeManager.h"

std::map<std::string, SqliteDB*>& SqliteDB::s_cache = *new std::map<std::string, SqliteDB*>();

namespace {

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

}  // namespace

bool SqliteDB::init(const char* name) {
    if (name == nullptr) return false;
    auto* files = engine::FileUtils::getInstance();
    auto* store = engine::UserDefault::getInstance();
    const std::string path = files->getWritablePath() + name;
    const std::string key = StringHelper::replace(name, "/", "_");
    const std::string stored = store->getStringForKey(key);
    const std::string app = UpgradeManager::getInstance()->getAppVersion();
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
    std::string full = files->fullPathForFilename(_name);
    // Not found anywhere: the database is made in the writable path, where an installed one would be.
    if (full.empty()) full = files->getWritablePath() + _name;
    const int rc = sqlite3_open(full.c_str(), &_handle);
    if (rc != SQLITE_OK)
        engine::log(
            "open %s error:%d \xA3\xAC"
            "cause by:%s\n",
            full.c_str(), rc, "");
    return rc;
}

void SqliteDB::close() {
    if (_handle) sqlite3_close(_handle);
    _handle = nullptr;
}

int SqliteDB::execute(const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(_handle, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK)
        engine::log(
            "execute sql error:%d \xA3\xAC"
            "cause by:%s\n",
            rc, message ? message : sqlite3_errmsg(_handle));
    sqlite3_free(message);
    return rc;
}

SqliteDB::Rows SqliteDB::filter(const std::string& sql, const char*, ...) {
    Rows rows;
    char* message = nullptr;
    const int rc = sqlite3_exec(_handle, sql.c_str(), &SqliteDB::loadRecord, &rows, &message);
    if (rc != SQLITE_OK)
        engine::log(
            "filter error:%d \xA3\xAC"
            "cause by:%s\n",
            rc, message ? message : sqlite3_errmsg(_handle));
    sqlite3_free(message);
    return rows;
}

int SqliteDB::loadRecord(void* result, int count, char** values, char** names) {
    Row row;
    for (int i = 0; i < count; ++i) row.emplace(names[i], values[i] ? values[i] : "");
    static_cast<Rows*>(result)->push_back(std::move(row));
    return 0;
}

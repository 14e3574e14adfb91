#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/base/Ref.h"

struct sqlite3;

// SQLite databases for scripts. A database ships in the package assets and is installed into the
// writable path on first use and again after every change of the application version; scripts open
// it by its relative name and read query results as lists of rows. A database found only among the
// packaged files (never installed) opens read-only, so the package's copy is never written.
class SqliteDB : public engine::Ref {
public:
    using Row = std::map<std::string, std::string>;
    using Rows = std::vector<Row>;
    // A value for one "?" placeholder: NULL, an integer, a real number or text.
    using Value = std::variant<std::monostate, int64_t, double, std::string>;
    using Values = std::vector<Value>;

    // Installs the database when its marker differs from the application version or the file is
    // missing; true when it is (or was already) installed.
    static bool init(const char* name);
    // The cached connection for the name, or a new one; null when it cannot be opened.
    static SqliteDB* getDatabase(const char* name);

    explicit SqliteDB(std::string name);
    ~SqliteDB() override;  // keeps the connection open: cached databases live to the end of the process

    int connect();
    void close();
    int execute(const std::string& sql);
    // Every result row; the format and further arguments are unused (callers pass null).
    Rows filter(const std::string& sql, const char* format = nullptr, ...);
    // One statement with its "?" placeholders bound to values, in order: the values stay data, never
    // SQL. A value count other than the placeholder count fails with SQLITE_RANGE, more than one
    // statement with SQLITE_MISUSE; both are logged like statement errors.
    int execute(const std::string& sql, const Values& values);
    Rows filter(const std::string& sql, const Values& values);
    // The log line of a failed statement: "<what> error:<rc> ，cause by:<cause>".
    static void logFailure(const char* what, int rc, const char* cause);
    static int loadRecord(void* result, int count, char** values, char** names);

    const std::string& getName() const { return _name; }

    // Every database opened, by name; never emptied (and never destroyed, so the connections stay
    // reachable to the end of the process).
    static std::map<std::string, SqliteDB*>& s_cache;

private:
    std::string _name;
    sqlite3* _handle = nullptr;
};

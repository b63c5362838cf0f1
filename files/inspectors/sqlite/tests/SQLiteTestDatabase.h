// A small SQLite database that the SQLite inspector tests read: tables of every storage class,
// an index, an empty table, a table with an awkward name and one whose schema spans lines.
#pragma once

#include "testing/TemporaryFolder.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace sqlitetest {

// Runs `sql` on a new connection to the database file at `path`, creating it when missing.
inline void Run(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (result != SQLITE_OK) throw std::runtime_error(message);
}

class TestDatabase {
public:
    TestDatabase() : path(folder.Child("db")) {
        Run(path, "CREATE TABLE t (a INTEGER, b TEXT, c, d BLOB);"
                  "INSERT INTO t VALUES (1, 'a,b', NULL, x'00ff');"
                  "CREATE INDEX idx_t_b ON t (b);"
                  "CREATE TABLE big (v INTEGER); INSERT INTO big VALUES (4294967297);"
                  "CREATE TABLE e (x, y);"
                  "CREATE TABLE f (v REAL); INSERT INTO f VALUES (2.5);"
                  "CREATE TABLE \"we\"\"ird name\" (x INTEGER); INSERT INTO \"we\"\"ird name\" "
                  "VALUES (7);"
                  "CREATE TABLE ml (\n\tx INTEGER,\n\ty TEXT\n);"
                  "CREATE TABLE textbad (v); INSERT INTO textbad VALUES (CAST(x'ff' AS TEXT));");
    }
    const std::string& Folder() const { return folder.Path(); }

    Testing::TemporaryFolder folder;
    std::string path;
};

} // namespace sqlitetest

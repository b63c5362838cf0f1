// Opening SQLite connections and working on them as a whole: the busy time-out, running SQL
// without results, the last row id and change count, and the schema as text. Every connection
// opened here reports extended result codes. A failing call throws Error (SQLiteError.h).
#pragma once

#include "foundation/formats/sqlite/AutoDatabase.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace SQLite {

// Makes SQLite's process-wide choices, once, and starts it; the opening calls below and the
// checked file layer call it before they use SQLite. The choice: the page cache takes each page
// when it first caches it, never a block for twenty pages at a connection's first read (which it
// writes into throughout, and which stays with the connection). When something started SQLite
// before, it keeps the choices it started with.
void StartSQLite();

// Opens the database file at `path` (UTF-8) read-write, creating it when missing.
AutoDatabase open_db(const char* path);
// Opens the existing database file at `path` read-only, through the VFS named `vfs` (SQLite's
// default when none); a missing file throws.
AutoDatabase open_read_only(const char* path, const char* vfs = nullptr);

// How long a call waits for another connection's lock before it fails as busy; 0 or less turns
// waiting off.
void busy_timeout(sqlite3* db, int milliseconds);

// Runs `sql` (any number of statements), passing each result row to `callback` when one is
// given (sqlite3_exec).
void exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**) = nullptr,
          void* argument = nullptr);

// SQLite's values, unchecked.
long long last_insert_rowid(sqlite3* db);
int changes(sqlite3* db);

// The SQL of every table in name order, then of every index in name order, each followed by
// ";" and nothing else between them; the empty text for an empty database.
std::string DatabaseSchema(sqlite3* db);

} // namespace SQLite

// Connections: SQLite's start, opening (the connection SQLite returns, even for most failures, is
// owned at once so that it is closed when the open fails), the busy time-out, exec and the schema
// text.
#include "foundation/formats/sqlite/SQLiteDatabase.h"

#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"

namespace SQLite {

namespace {

// Takes over the connection that an open call returned, checks its result and switches extended
// result codes on.
AutoDatabase Opened(int result, sqlite3* db) {
    AutoDatabase owner(db);
    ThrowError(result, db);
    ThrowError(sqlite3_extended_result_codes(db, 1), db);
    return owner;
}

// Appends the SQL of every row of `query`, each followed by ";".
void AppendSchemaRows(sqlite3* db, const char* query, std::string& schema) {
    const AutoStmt stmt = prepare(db, query, -1);
    for (Stepper stepper(stmt); stepper.HasRow(); stepper.step()) {
        const UStringRef<UTF8> sql = column<UStringRef<UTF8>>(stmt, 0);
        schema.append(reinterpret_cast<const char*>(sql.begin()), sql.SizeInUnits());
        schema += ';';
    }
}

} // namespace

void StartSQLite() {
    static const bool started = [] {
        // Refused (SQLITE_MISUSE) once SQLite has started: it then keeps its choice.
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        // A failure to start shows again, with its error, at the first open.
        sqlite3_initialize();
        return true;
    }();
    (void)started;
}

AutoDatabase open_db(const char* path) {
    StartSQLite();
    sqlite3* db = nullptr;
    const int result = sqlite3_open(path, &db);
    return Opened(result, db);
}

AutoDatabase open_read_only(const char* path, const char* vfs) {
    StartSQLite();
    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, vfs);
    return Opened(result, db);
}

void busy_timeout(sqlite3* db, int milliseconds) {
    ThrowError(sqlite3_busy_timeout(db, milliseconds), db);
}

void exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**),
          void* argument) {
    ThrowError(sqlite3_exec(db, sql, callback, argument, nullptr), db);
}

long long last_insert_rowid(sqlite3* db) {
    return sqlite3_last_insert_rowid(db);
}

int changes(sqlite3* db) {
    return sqlite3_changes(db);
}

std::string DatabaseSchema(sqlite3* db) {
    std::string schema;
    AppendSchemaRows(
        db, "select sql from sqlite_master where sql is not null and type = 'table' order by name",
        schema);
    AppendSchemaRows(
        db, "select sql from sqlite_master where sql is not null and type = 'index' order by name",
        schema);
    return schema;
}

} // namespace SQLite

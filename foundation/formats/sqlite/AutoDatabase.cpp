// Closing a connection. A refused close hands the connection to sqlite3_close_v2, which frees it
// once its last statement is finalised, after the error has been taken from it.
#include "foundation/formats/sqlite/AutoDatabase.h"

#include "foundation/formats/sqlite/SQLiteError.h"

namespace SQLite {

void AutoDatabase::Dispose(sqlite3* db) {
    const int result = sqlite3_close(db);
    if (result == SQLITE_OK) return;
    const Error error(static_cast<std::uint32_t>(result),
                      EncodingCast<UStringRef<UTF8>>(sqlite3_errmsg(db)));
    sqlite3_close_v2(db);
    throw error;
}

} // namespace SQLite

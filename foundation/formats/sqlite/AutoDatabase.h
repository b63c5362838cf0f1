// SQLite::AutoDatabase: owns one connection (sqlite3*) and closes it when it goes. Let every
// statement of the connection (AutoStmt) go first: SQLite refuses to close a connection whose
// statements are still prepared.
#pragma once

#include "foundation/formats/sqlite/AutoHandle.h"

#include <sqlite3.h>

namespace SQLite {

class AutoDatabase : public AutoHandle<sqlite3, AutoDatabase> {
public:
    using AutoHandle::AutoHandle;

    // Closes `db` (sqlite3_close). When SQLite refuses (statements of the connection are still
    // prepared), throws Error with SQLite's message; the connection is then released by SQLite
    // as soon as its last statement is finalised, so it never leaks.
    static void Dispose(sqlite3* db);
};

} // namespace SQLite

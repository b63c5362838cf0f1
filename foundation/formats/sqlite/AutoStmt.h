// SQLite::AutoStmt: owns one prepared statement (sqlite3_stmt*) and finalises it when it goes.
// An empty AutoStmt is what preparing a text without any statement gives.
#pragma once

#include "foundation/formats/sqlite/AutoHandle.h"

#include <sqlite3.h>

namespace SQLite {

class AutoStmt : public AutoHandle<sqlite3_stmt, AutoStmt> {
public:
    using AutoHandle::AutoHandle;

    // Finalises `stmt` (sqlite3_finalize). Its result repeats the statement's last error, which
    // was reported when it happened, so it is ignored.
    static void Dispose(sqlite3_stmt* stmt) noexcept { sqlite3_finalize(stmt); }
};

} // namespace SQLite

// Transactions: begin, commit (also with retries), rollback, and the rollback on destruction.
#include "foundation/formats/sqlite/Transaction.h"

#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/io/net/SocketHelpers.h"

namespace SQLite {

namespace {

constexpr int commitAttempts = 9;
constexpr std::uint32_t firstPause = 40;

const char* BeginStatement(Transaction::Mode mode) {
    switch (mode) {
    case Transaction::Immediate:
        return "begin immediate transaction";
    case Transaction::Exclusive:
        return "begin exclusive transaction";
    case Transaction::Deferred:
    default:
        return "begin deferred transaction";
    }
}

} // namespace

Transaction::Transaction(sqlite3* db, Mode mode) : db_(db) {
    exec(db_, BeginStatement(mode));
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        Rollback();
    } catch (...) {
        // Nothing more can be done here; SQLite rolls back when the connection closes.
    }
}

void Transaction::End(const char* sql) {
    try {
        exec(db_, sql);
    } catch (...) {
        // SQLite ends a transaction on its own after some failures (a full disk, for
        // instance); then there is nothing left to commit or roll back.
        if (sqlite3_get_autocommit(db_)) open_ = false;
        throw;
    }
    open_ = false;
}

void Transaction::Commit() {
    End("commit transaction");
}

void Transaction::Rollback() {
    End("rollback transaction");
}

void Transaction::CommitWithRetry(const Sleeper& sleep) {
    std::uint32_t pause = firstPause;
    for (int attempt = 1; open_; ++attempt) {
        try {
            Commit();
            return;
        } catch (...) {
            if (attempt == commitAttempts || !open_) throw;
        }
        if (sleep)
            sleep(pause);
        else
            MilliSecondSleep(pause);
        pause *= 2;
    }
}

} // namespace SQLite

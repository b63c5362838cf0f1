// SQLite::Transaction: brackets work on a connection in a transaction that is rolled back unless
// it is committed:
//
//     Transaction transaction(db, Transaction::Immediate);
//     ... statements ...
//     transaction.CommitWithRetry();
//
// The transaction is open from its construction until a commit or rollback succeeds (or SQLite
// ends it on its own after a failure); the destructor rolls back one that is still open and
// swallows any failure of that rollback.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>

namespace SQLite {

class Transaction {
public:
    enum Mode { Deferred = 0, Immediate = 1, Exclusive = 2 };

    // How CommitWithRetry waits between attempts: it is given the pause in milliseconds.
    using Sleeper = std::function<void(std::uint32_t milliseconds)>;

    // Begins a transaction in `mode` on `db`, which must outlive it. When the begin fails, its
    // Error leaves the constructor and nothing is rolled back.
    Transaction(sqlite3* db, Mode mode);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Commits; the first failure throws Error.
    void Commit();
    // Commits, retrying while the database is busy: up to 9 attempts with pauses of 40 ms
    // doubling each time (40, 80, ..., 5120 ms: 10.2 s at most). The last attempt's failure is
    // thrown, and the transaction then stays open for the destructor to roll back. A failure
    // after which SQLite has ended the transaction itself is thrown at once, since no later
    // commit can succeed. Nothing happens when the transaction is not open. `sleep` waits
    // (MilliSecondSleep unless another is given).
    void CommitWithRetry(const Sleeper& sleep = Sleeper());
    // Rolls back; a failure throws Error.
    void Rollback();

    bool IsOpen() const noexcept { return open_; }

private:
    // Runs "commit transaction" or "rollback transaction"; the transaction is closed after a
    // success, and after a failure that left no transaction active.
    void End(const char* sql);

    sqlite3* db_;
    bool open_ = true;
};

} // namespace SQLite

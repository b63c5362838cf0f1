// Transactions: commit, rollback, the rollback on destruction, a failing begin, and the commit
// that retries while another connection holds the database (with the pauses recorded instead of
// slept).
#include "foundation/formats/sqlite/Transaction.h"

#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/tests/SQLiteTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace SQLiteTest;

// Counts the "commit transaction" statements that a connection starts.
int CountCommits(unsigned type, void* context, void*, void* sql) {
    if (type == SQLITE_TRACE_STMT &&
        std::string(static_cast<const char*>(sql)) == "commit transaction")
        ++*static_cast<int*>(context);
    return 0;
}

class TransactionTest : public DatabaseTest {
protected:
    void SetUp() override {
        writer = SQLite::open_db(DatabasePath().c_str());
        reader = SQLite::open_db(DatabasePath().c_str());
        SQLite::exec(writer, "create table t(x); insert into t values(1)");
        sqlite3_trace_v2(writer, SQLITE_TRACE_STMT, CountCommits, &commits);
    }

    // Keeps a read of the table going on the other connection, which blocks every commit of
    // the writer.
    void HoldReadLock() {
        readStmt = SQLite::prepare(reader, "select x from t", -1);
        readStepper.emplace(readStmt);
    }
    void ReleaseReadLock() { readStepper.reset(); }

    long long Rows() { return QueryInteger(writer, "select count(*) from t"); }

    SQLite::AutoDatabase writer;
    SQLite::AutoDatabase reader;
    SQLite::AutoStmt readStmt;
    std::optional<SQLite::Stepper> readStepper;
    int commits = 0;
    std::vector<std::uint32_t> pauses;
    SQLite::Transaction::Sleeper recordPause = [this](std::uint32_t ms) { pauses.push_back(ms); };
};

TEST_F(TransactionTest, ACommittedTransactionStays) {
    for (const auto mode : {SQLite::Transaction::Deferred, SQLite::Transaction::Immediate,
                            SQLite::Transaction::Exclusive}) {
        SQLite::Transaction transaction(writer, mode);
        EXPECT_FALSE(sqlite3_get_autocommit(writer));
        SQLite::exec(writer, "insert into t values(2)");
        transaction.Commit();
        EXPECT_FALSE(transaction.IsOpen());
    }
    EXPECT_EQ(Rows(), 4);
}

TEST_F(TransactionTest, ATransactionLeftOpenIsRolledBackWhenItGoes) {
    {
        SQLite::Transaction transaction(writer, SQLite::Transaction::Deferred);
        SQLite::exec(writer, "insert into t values(2)");
    }
    EXPECT_TRUE(sqlite3_get_autocommit(writer));
    EXPECT_EQ(Rows(), 1);
}

TEST_F(TransactionTest, AnExplicitRollbackClosesTheTransaction) {
    SQLite::Transaction transaction(writer, SQLite::Transaction::Immediate);
    SQLite::exec(writer, "insert into t values(2)");
    transaction.Rollback();
    EXPECT_FALSE(transaction.IsOpen());
    EXPECT_EQ(Rows(), 1);
    EXPECT_NO_THROW(transaction.CommitWithRetry(recordPause));
    EXPECT_EQ(commits, 0);
}

TEST_F(TransactionTest, AFailingBeginLeavesTheConstructor) {
    SQLite::exec(writer, "begin");
    EXPECT_EQ(ErrorText([&] { SQLite::Transaction nested(writer, SQLite::Transaction::Deferred); }),
              "cannot start a transaction within a transaction (SQLite error 0-1)");
    // No rollback followed: the outer transaction is still open.
    EXPECT_FALSE(sqlite3_get_autocommit(writer));
    SQLite::exec(writer, "rollback");
}

TEST_F(TransactionTest, CommitFailsAtOnceWhileTheDatabaseIsBusy) {
    HoldReadLock();
    SQLite::Transaction transaction(writer, SQLite::Transaction::Deferred);
    SQLite::exec(writer, "insert into t values(2)");
    EXPECT_EQ(ErrorText([&] { transaction.Commit(); }), "database is locked (SQLite error 0-5)");
    EXPECT_EQ(commits, 1);
    EXPECT_TRUE(transaction.IsOpen());
}

TEST_F(TransactionTest, CommitWithRetryOnALockedDatabaseGivesUpAfterNineAttempts) {
    HoldReadLock();
    {
        SQLite::Transaction transaction(writer, SQLite::Transaction::Deferred);
        SQLite::exec(writer, "insert into t values(2)");
        EXPECT_EQ(ErrorText([&] { transaction.CommitWithRetry(recordPause); }),
                  "database is locked (SQLite error 0-5)");
        EXPECT_EQ(commits, 9);
        EXPECT_EQ(pauses, (std::vector<std::uint32_t>{40, 80, 160, 320, 640, 1280, 2560, 5120}));
        EXPECT_EQ(std::accumulate(pauses.begin(), pauses.end(), 0u), 10200u);
        EXPECT_TRUE(transaction.IsOpen());
        EXPECT_FALSE(sqlite3_get_autocommit(writer));
    }
    // The destructor rolled the insert back.
    EXPECT_TRUE(sqlite3_get_autocommit(writer));
    ReleaseReadLock();
    EXPECT_EQ(Rows(), 1);
}

TEST_F(TransactionTest, CommitWithRetrySucceedsOnceTheLockIsGone) {
    HoldReadLock();
    SQLite::Transaction transaction(writer, SQLite::Transaction::Deferred);
    SQLite::exec(writer, "insert into t values(2)");
    transaction.CommitWithRetry([&](std::uint32_t ms) {
        pauses.push_back(ms);
        if (pauses.size() == 2) ReleaseReadLock();
    });
    EXPECT_EQ(pauses, (std::vector<std::uint32_t>{40, 80}));
    EXPECT_EQ(commits, 3);
    EXPECT_FALSE(transaction.IsOpen());
    EXPECT_EQ(Rows(), 2);
}

TEST_F(TransactionTest, ACommitAfterSQLiteEndedTheTransactionIsNotRetried) {
    SQLite::Transaction transaction(writer, SQLite::Transaction::Deferred);
    SQLite::exec(writer, "rollback");
    EXPECT_EQ(ErrorText([&] { transaction.CommitWithRetry(recordPause); }),
              "cannot commit - no transaction is active (SQLite error 0-1)");
    EXPECT_TRUE(pauses.empty());
    EXPECT_FALSE(transaction.IsOpen());
}

TEST_F(TransactionTest, AFailingRollbackInTheDestructorIsSwallowed) {
    auto transaction = std::make_unique<SQLite::Transaction>(writer, SQLite::Transaction::Deferred);
    SQLite::exec(writer, "insert into t values(2)");
    // Committed behind the transaction's back: its rollback finds no transaction and fails.
    SQLite::exec(writer, "commit");
    EXPECT_NO_THROW(transaction.reset());
    EXPECT_EQ(Rows(), 2);
}

} // namespace

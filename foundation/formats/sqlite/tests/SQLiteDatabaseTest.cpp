// Connections and statements: opening read-write and read-only, owners of connections and
// statements, exec, preparing, column names, the schema text and OpenSQLiteDatabase.
#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"

#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/Transaction.h"
#include "foundation/formats/sqlite/tests/SQLiteTestSupport.h"
#include "foundation/io/fileerrors/BadFileNameError.h"
#include "foundation/io/fileio/FileLayerErrors.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>

namespace {

using namespace SQLiteTest;

bool FileExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

FileLocation At(const std::string& path) {
    return FileLocation(U(path));
}

class SQLiteDatabaseTest : public DatabaseTest {};

TEST_F(SQLiteDatabaseTest, OpenDbCreatesAMissingFile) {
    const std::string path = DatabasePath();
    const SQLite::AutoDatabase db = SQLite::open_db(path.c_str());
    EXPECT_FALSE(db.IsEmpty());
    SQLite::exec(db, "create table t(x)");
    EXPECT_TRUE(FileExists(path));
}

TEST_F(SQLiteDatabaseTest, OpenReadOnlyOfAMissingFileThrowsAndCreatesNothing) {
    const std::string path = DatabasePath("missing.db");
    const std::string text = ErrorText([&] { SQLite::open_read_only(path.c_str()); });
    EXPECT_EQ(text, "unable to open database file (SQLite error 0-14)");
    EXPECT_FALSE(FileExists(path));
}

TEST_F(SQLiteDatabaseTest, AReadOnlyConnectionRefusesWrites) {
    const std::string path = DatabasePath();
    SQLite::exec(SQLite::open_db(path.c_str()), "create table t(x)");
    const SQLite::AutoDatabase db = SQLite::open_read_only(path.c_str());
    const std::string text = ErrorText([&] { SQLite::exec(db, "insert into t values(1)"); });
    EXPECT_EQ(text, "attempt to write a readonly database (SQLite error 0-8)");
}

TEST_F(SQLiteDatabaseTest, ExtendedResultCodesAreOn) {
    const SQLite::AutoDatabase db = SQLite::open_db(DatabasePath().c_str());
    SQLite::exec(db, "create table t(x unique); insert into t values(1)");
    const std::string text = ErrorText([&] { SQLite::exec(db, "insert into t values(1)"); });
    EXPECT_EQ(text, "UNIQUE constraint failed: t.x (SQLite error 8-19)");
}

TEST_F(SQLiteDatabaseTest, ExecReportsSQLitesMessage) {
    const SQLite::AutoDatabase db = SQLite::open_db(":memory:");
    EXPECT_EQ(ErrorText([&] { SQLite::exec(db, "select * from nowhere"); }),
              "no such table: nowhere (SQLite error 0-1)");
    EXPECT_EQ(ErrorText([&] { SQLite::exec(db, "selec 1"); }),
              "near \"selec\": syntax error (SQLite error 0-1)");
}

TEST_F(SQLiteDatabaseTest, RowIdAndChangesAreSQLitesValues) {
    const SQLite::AutoDatabase db = SQLite::open_db(":memory:");
    SQLite::exec(db, "create table t(x); insert into t values(1),(2),(3)");
    EXPECT_EQ(SQLite::last_insert_rowid(db), 3);
    SQLite::exec(db, "update t set x = 0 where x > 1");
    EXPECT_EQ(SQLite::changes(db), 2);
}

TEST_F(SQLiteDatabaseTest, PrepareTakesTheFirstStatementAndNothingGivesAnEmptyStatement) {
    const SQLite::AutoDatabase db = SQLite::open_db(":memory:");
    const SQLite::AutoStmt first = SQLite::prepare(db, "select 7; select 8", -1);
    SQLite::Stepper stepper(first);
    EXPECT_EQ(SQLite::column_int(first, 0), 7);
    for (const char* nothing : {"", "   ", "-- just a comment"}) {
        const SQLite::AutoStmt empty = SQLite::prepare(db, nothing, -1);
        EXPECT_TRUE(empty.IsEmpty()) << nothing;
        EXPECT_THROW(SQLite::Stepper{empty}, SQLite::Error) << nothing;
    }
    EXPECT_EQ(ErrorText([&] { SQLite::prepare(db, "select from", -1); }),
              "near \"from\": syntax error (SQLite error 0-1)");
}

TEST_F(SQLiteDatabaseTest, ColumnNamesAndTheirBounds) {
    const SQLite::AutoDatabase db = SQLite::open_db(":memory:");
    const SQLite::AutoStmt stmt = SQLite::prepare(db, "select 1 as one, 2 as \"tw\xC3\xB6\"", -1);
    ASSERT_EQ(SQLite::column_count(stmt), 2);
    EXPECT_EQ(Text(SQLite::column_name(stmt, 0)), "one");
    EXPECT_EQ(Text(SQLite::column_name(stmt, 1)), "tw\xC3\xB6");
    const std::string text = ErrorText([&] { SQLite::column_name(stmt, 2); });
    EXPECT_TRUE(EndsWith(text, "(SQLite error 0-7)")) << text;
    EXPECT_THROW(SQLite::column_name(stmt, -1), SQLite::Error);
}

TEST_F(SQLiteDatabaseTest, TheUncheckedReadersNeverThrow) {
    const SQLite::AutoDatabase db = SQLite::open_db(":memory:");
    const SQLite::AutoStmt stmt = SQLite::prepare(db, "select 1", -1);
    // Before the first step and outside the columns.
    EXPECT_EQ(SQLite::column_int(stmt, 5), 0);
    EXPECT_EQ(SQLite::column_int64(stmt, -1), 0);
    EXPECT_EQ(SQLite::column_double(stmt, 9), 0.0);
    EXPECT_EQ(SQLite::column_text(stmt, 9), nullptr);
    EXPECT_EQ(SQLite::column_type(stmt, 9), SQLITE_NULL);
    EXPECT_TRUE(SQLite::column_blob(stmt, 9).IsEmpty());
}

TEST_F(SQLiteDatabaseTest, TheSchemaListsTablesThenIndexesEachByName) {
    const SQLite::AutoDatabase db = SQLite::open_db(DatabasePath().c_str());
    EXPECT_EQ(SQLite::DatabaseSchema(db), "");
    SQLite::exec(db, "create table b(y); create table a(x); create index ix on b(y)");
    EXPECT_EQ(SQLite::DatabaseSchema(db),
              "CREATE TABLE a(x);CREATE TABLE b(y);CREATE INDEX ix on b(y);");
}

TEST_F(SQLiteDatabaseTest, OwnershipMovesAndTheSourceIsLeftEmpty) {
    SQLite::AutoDatabase first = SQLite::open_db(":memory:");
    sqlite3* const raw = first;
    SQLite::AutoDatabase second(std::move(first));
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(second.Get(), raw);
    SQLite::AutoDatabase third;
    third = std::move(second);
    EXPECT_TRUE(second.IsEmpty());
    EXPECT_EQ(third.Get(), raw);
}

TEST_F(SQLiteDatabaseTest, AssigningOverAConnectionClosesItAndReleasesItsLocks) {
    const std::string path = DatabasePath();
    SQLite::AutoDatabase holder = SQLite::open_db(path.c_str());
    SQLite::exec(holder, "create table t(x); begin exclusive transaction");
    const SQLite::AutoDatabase other = SQLite::open_db(path.c_str());
    EXPECT_THROW(SQLite::exec(other, "insert into t values(1)"), SQLite::Error);
    holder = SQLite::open_db(":memory:");
    EXPECT_NO_THROW(SQLite::exec(other, "insert into t values(1)"));
}

TEST_F(SQLiteDatabaseTest, AConnectionWithALiveStatementRefusesDisposeButNeverLeaks) {
    SQLite::AutoDatabase db = SQLite::open_db(":memory:");
    const SQLite::AutoStmt stmt = SQLite::prepare(db, "select 1", -1);
    sqlite3* raw = db.Release();
    EXPECT_EQ(ErrorText([&] { SQLite::AutoDatabase::Dispose(raw); }),
              "unable to close due to unfinalized statements or unfinished backups "
              "(SQLite error 0-5)");
    // Finalising the statement releases the connection; the leak checker would report it
    // otherwise.
}

static_assert(std::is_nothrow_move_assignable_v<SQLite::AutoDatabase>);
static_assert(std::is_nothrow_destructible_v<SQLite::AutoDatabase>);

TEST_F(SQLiteDatabaseTest, DestroyingOrReplacingAConnectionBeforeItsStatementDoesNotThrow) {
    auto db = std::make_unique<SQLite::AutoDatabase>(SQLite::open_db(":memory:"));
    const SQLite::AutoStmt stmt = SQLite::prepare(*db, "select 1", -1);
    EXPECT_NO_THROW(db.reset());
    SQLite::AutoDatabase replaced = SQLite::open_db(":memory:");
    const SQLite::AutoStmt other = SQLite::prepare(replaced, "select 2", -1);
    replaced = SQLite::open_db(":memory:");
    EXPECT_EQ(QueryInteger(replaced, "select 3"), 3);
}

TEST_F(SQLiteDatabaseTest, OpenSQLiteDatabaseOpensReadWriteOrReadOnly) {
    const FileLocation location = At(DatabasePath());
    {
        const SQLite::AutoDatabase db = OpenSQLiteDatabase(location);
        SQLite::exec(db, "create table t(x); insert into t values(42)");
    }
    const SQLite::AutoDatabase db = OpenSQLiteDatabase(location, TimeInterval::Second(), ReadOnly);
    EXPECT_EQ(QueryInteger(db, "select x from t"), 42);
    EXPECT_THROW(SQLite::exec(db, "delete from t"), SQLite::Error);
    EXPECT_THROW(
        OpenSQLiteDatabase(At(DatabasePath("missing.db")), TimeInterval::Second(), ReadOnly),
        SQLite::Error);
    EXPECT_THROW(OpenSQLiteDatabase(At(folder.Child("no/such/folder.db"))), SQLite::Error);
}

TEST_F(SQLiteDatabaseTest, OpenSQLiteDatabaseRefusesLocationsThatWouldNameAnotherFile) {
    EXPECT_THROW(OpenSQLiteDatabase(FileLocation()), EmptyFileLocationError);
    const std::string withNul = DatabasePath() + std::string(1, '\0') + "x";
    EXPECT_THROW(OpenSQLiteDatabase(At(withNul)), BadFileNameError);
}

// Runs in `folder` as the working directory while it lives.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& folder) : previous_(::getcwd(nullptr, 0)) {
        EXPECT_EQ(::chdir(folder.c_str()), 0);
    }
    ~WorkingDirectory() {
        if (previous_) static_cast<void>(::chdir(previous_));
        std::free(previous_);
    }

private:
    char* previous_;
};

TEST_F(SQLiteDatabaseTest, RelativePathsThatLookSpecialStillNameFiles) {
    const WorkingDirectory here(folder.Path());
    for (const std::string name : {":memory:", "file:x.db?mode=memory"}) {
        {
            const SQLite::AutoDatabase db = OpenSQLiteDatabase(At(name));
            SQLite::exec(db, "create table t(x)");
        }
        EXPECT_TRUE(FileExists(folder.Child(name))) << name;
    }
}

TEST(BusyTimeoutMilliseconds, IsTheIntervalInWholeMillisecondsWithinSQLitesRange) {
    using SQLite::detail::BusyTimeoutMilliseconds;
    EXPECT_EQ(BusyTimeoutMilliseconds(TimeInterval(1999)), 1);
    EXPECT_EQ(BusyTimeoutMilliseconds(TimeInterval(999)), 0);
    EXPECT_EQ(BusyTimeoutMilliseconds(TimeInterval::Second()), 1000);
    EXPECT_EQ(BusyTimeoutMilliseconds(TimeInterval::Greatest()), INT_MAX);
    EXPECT_EQ(BusyTimeoutMilliseconds(TimeInterval(2147483647000LL)), INT_MAX);
    // Just above 24.8 days: must not wrap to a negative time-out, which turns waiting off.
    EXPECT_EQ(BusyTimeoutMilliseconds(TimeInterval(2147483648000LL)), INT_MAX);
    EXPECT_EQ(BusyTimeoutMilliseconds(TimeInterval::Day() * 30), INT_MAX);
    EXPECT_EQ(BusyTimeoutMilliseconds(TimeInterval(-5000)), 0);
}

// The page cache takes the pages a connection caches one by one: a first read of a small
// database takes a few pages, not a block for twenty (some 87 kB). Run in a fresh process, where
// nothing started SQLite before the opening call.
TEST_F(SQLiteDatabaseTest, AFirstReadTakesThePagesItCachesNotABlockForTwenty) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = DatabasePath();
    EXPECT_EXIT(
        {
            {
                const SQLite::AutoDatabase db = SQLite::open_db(path.c_str());
                SQLite::exec(db, "create table t(x); insert into t values (1), (2), (3)");
            }
            const SQLite::AutoDatabase db = SQLite::open_db(path.c_str());
            const sqlite3_int64 before = sqlite3_memory_used();
            SQLite::exec(db, "select count(*) from t");
            const sqlite3_int64 taken = sqlite3_memory_used() - before;
            std::fprintf(stderr, "first read took %lld bytes\n", static_cast<long long>(taken));
            std::exit(taken < 40 * 1024 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "first read took");
}

} // namespace

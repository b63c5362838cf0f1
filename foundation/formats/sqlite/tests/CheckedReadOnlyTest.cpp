// Read-only databases opened through checked descriptors: what another process writes (in
// rollback and in write-ahead-log mode) is read, its locks are seen, what someone else put at the
// database's name or beside it (a FIFO, a link, a device) is refused at once, never waited on,
// and the log and shared index beside another user's database are never made, written or mapped.
#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "testing/BoundedRun.h"
#include "testing/Fixtures.h"
#include "testing/SwappingUser.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

FileLocation CheckedAt(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

// A connection of SQLite's own, by path, as another program would have it.
class Writer {
public:
    explicit Writer(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open");
    }
    ~Writer() { sqlite3_close(db_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    void Run(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }

private:
    sqlite3* db_ = nullptr;
};

// The first column of the first row of `sql` on a read-only connection to `path`.
std::string FirstValue(const std::string& path, const char* sql) {
    SQLite::AutoDatabase db = OpenSQLiteDatabase(CheckedAt(path), TimeInterval(0), ReadOnly);
    const SQLite::AutoStmt statement = SQLite::prepare(db, sql, -1);
    SQLite::Stepper stepper(statement);
    if (!stepper.HasRow()) return "<no row>";
    const unsigned char* text = SQLite::column_text(statement, 0);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "<null>";
}

// The error text of reading `path`, or "read" when it could be read.
std::string ReadingError(const std::string& path) {
    try {
        FirstValue(path, "select count(*) from sqlite_master");
        return "read";
    } catch (const SQLite::Error& error) {
        return error.what();
    }
}

// The size, modification time and a digest of the bytes of the file at `path`, or "absent".
std::string StateOfFile(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return "absent";
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec) + " " +
           std::to_string(std::hash<std::string>{}(bytes.str()));
}

// Whether this process has the file at `path` mapped.
bool Mapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(" " + path) != std::string::npos) return true;
    return false;
}

class CheckedReadOnlyTest : public ::testing::Test {
protected:
    Testing::TemporaryFolder folder;
    std::string path = folder.Child("db");
};

TEST_F(CheckedReadOnlyTest, ReadsWhatAnotherConnectionCommittedInEitherJournalMode) {
    for (const char* mode : {"delete", "wal"}) {
        SCOPED_TRACE(mode);
        ::unlink(path.c_str());
        Writer writer(path);
        writer.Run((std::string("pragma journal_mode=") + mode).c_str());
        writer.Run("create table t (v); insert into t values ('first')");
        EXPECT_EQ(FirstValue(path, "select v from t"), "first");
        // With the writer still open, the write-ahead log holds the new row; the reader finds
        // it through the log and its shared index.
        writer.Run("update t set v = 'second'");
        EXPECT_EQ(FirstValue(path, "select v from t"), "second");
    }
}

TEST_F(CheckedReadOnlyTest, AWriteAheadLogDatabaseAtRestIsRead) {
    {
        Writer writer(path);
        writer.Run("pragma journal_mode=wal; create table t (v); insert into t values ('kept')");
    }
    struct stat status {};
    ASSERT_NE(::stat((path + "-wal").c_str(), &status), 0) << "the log outlived its writer";
    EXPECT_EQ(FirstValue(path, "select v from t"), "kept");
}

TEST_F(CheckedReadOnlyTest, ALockAnotherConnectionHoldsMakesTheReaderBusy) {
    Writer writer(path);
    writer.Run("create table t (v); insert into t values (1)");
    writer.Run("begin exclusive");
    const std::string error = ReadingError(path);
    EXPECT_NE(error.find("(SQLite error 0-5)"), std::string::npos) << error;
    writer.Run("commit");
    EXPECT_EQ(ReadingError(path), "read");
}

TEST_F(CheckedReadOnlyTest, WhatIsNoRegularFileAtTheNameOrBesideItIsRefusedNotWaitedOn) {
    Writer(path).Run("create table t (v); insert into t values (1)");
    // A journal that cannot be opened counts as one that needs rolling back, which a reader
    // cannot do: SQLite's read-only rollback error (3-8).
    const struct {
        const char* what;
        std::function<void(const std::string&)> plant;
        std::string at;
        const char* error;
    } rows[] = {
        {"a FIFO as the database",
         [](const std::string& at) {
             ::unlink(at.c_str());
             ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0);
         },
         folder.Child("fifo-db"), "(SQLite error 0-14)"},
        {"a FIFO as the rollback journal",
         [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }, path + "-journal",
         "(SQLite error 3-8)"},
        {"a folder as the database", [](const std::string& at) { ::mkdir(at.c_str(), 0700); },
         folder.Child("folder-db"), "(SQLite error 0-14)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.plant(row.at);
        const std::string database =
            row.at.size() > path.size() && row.at.compare(0, path.size() + 1, path + "-") == 0
                ? path
                : row.at;
        const std::string error = Testing::AnswerWithin(10, [&] { return ReadingError(database); });
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
        ::unlink(row.at.c_str());
        ::rmdir(row.at.c_str());
    }
    EXPECT_EQ(ReadingError(path), "read");
}

TEST_F(CheckedReadOnlyTest, ALinkIsFollowedOnlyWhenItIsTrusted) {
    Writer(path).Run("create table t (v); insert into t values ('through the link')");
    const std::string link = folder.Child("link");
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(FirstValue(link, "select v from t"), "through the link");
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    // The folder is root's and only root writes in it, so the link could only be root's doing.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    const std::string error = ReadingError(link);
    EXPECT_NE(error.find("(SQLite error 0-14)"), std::string::npos) << error;
}

TEST_F(CheckedReadOnlyTest, AMissingFileIsAnErrorAndNothingIsMadeBesideIt) {
    const std::string error = ReadingError(path);
    EXPECT_NE(error.find("(SQLite error 0-14)"), std::string::npos) << error;
    struct stat status {};
    EXPECT_NE(::stat(path.c_str(), &status), 0);
}

// Another user's database in write-ahead-log mode, in each state its programs leave it in, is read
// from its log with an index of the reader's own: the log and the shared index beside it are
// neither made nor changed (bytes and times), nor mapped while the database is read.
TEST_F(CheckedReadOnlyTest, TheLogAndIndexOfAnotherUsersDatabaseAreNeverMadeWrittenOrMapped) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can play the database's owner";
    if (::access(Testing::setprivPath, X_OK) != 0)
        GTEST_SKIP() << Testing::setprivPath << " is not installed";
    // SQLite opens by the full path: the owner must pass the test's folder on its way.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0711), 0);
    const struct {
        const char* what;
        const char* then;
        const char* removed;
        const char* absent;
    } rows[] = {
        {"its log and index left by a killed program", nullptr, nullptr, nullptr},
        {"its log left without an index", nullptr, "w.db-shm", nullptr},
        {"folded in by a program that ended well", "close", nullptr, "w.db-wal"},
    };
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string owner = folder.Child("owner-" + std::to_string(++made));
        ASSERT_EQ(::mkdir(owner.c_str(), 0755), 0);
        ASSERT_EQ(::chown(owner.c_str(), 4242, 4242), 0);
        const std::string log = folder.Child("owner.txt");
        std::vector<std::vector<std::string>> steps = {{"make", "50"}};
        if (row.then != nullptr) steps.push_back({row.then});
        for (const std::vector<std::string>& step : steps) {
            ASSERT_EQ(Testing::DatabaseOwner(owner, step, log).Ended(60), 0)
                << Testing::ReadWholeFile(log);
        }
        if (row.removed != nullptr) {
            ASSERT_EQ(::unlink((owner + "/" + row.removed).c_str()), 0);
        }
        if (row.absent != nullptr) {
            ASSERT_EQ(StateOfFile(owner + "/" + row.absent), "absent");
        }
        const std::string database = owner + "/w.db";
        const std::string before[] = {StateOfFile(database + "-wal"),
                                      StateOfFile(database + "-shm")};
        {
            SQLite::AutoDatabase db =
                OpenSQLiteDatabase(CheckedAt(database), TimeInterval(0), ReadOnly);
            const SQLite::AutoStmt statement = SQLite::prepare(db, "select count(*) from t", -1);
            SQLite::Stepper stepper(statement);
            ASSERT_TRUE(stepper.HasRow());
            EXPECT_EQ(SQLite::column_int(statement, 0), 50);
            EXPECT_FALSE(Mapped(database + "-shm"));
            EXPECT_FALSE(Mapped(database + "-wal"));
        }
        EXPECT_EQ(StateOfFile(database + "-wal"), before[0]);
        EXPECT_EQ(StateOfFile(database + "-shm"), before[1]);
    }
}

// The agent's own databases, which it opens read-write, keep SQLite's shared index: a second
// connection of another process would find what this one wrote through it.
TEST_F(CheckedReadOnlyTest, TheAgentsOwnDatabasesKeepTheSharedIndex) {
    SQLite::AutoDatabase db = OpenSQLiteDatabase(CheckedAt(path));
    SQLite::exec(db, "pragma journal_mode=wal", nullptr, nullptr);
    SQLite::exec(db, "create table t (v); insert into t values (1)", nullptr, nullptr);
    EXPECT_TRUE(Mapped(path + "-shm"));
    EXPECT_EQ(FirstValue(path, "select count(*) from t"), "1");
}

} // namespace

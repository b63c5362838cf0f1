// Another user's database in each shape its programs and hands can leave it in, read by the
// read-only reader: it answers as SQLite's own reader answers the same files, or fails as busy
// within its bound, and nothing beside the database is ever made, removed or written.
#include "foundation/formats/sqlite/CheckedFileVFS.h"
#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/formats/sqlite/tests/ForeignDatabaseShapes.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <string>

// A named namespace: the unity build puts this file beside the layer's other tests.
namespace CheckedReadShapesTesting {

using namespace ForeignShapes;
using namespace std::chrono_literals;

constexpr const char* countRows = "select count(*) || ' ' || ifnull(max(x), '') from t";
constexpr const char* countSchema = "select count(*) from sqlite_master";

FileLocation LocationOf(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

// What the read-only reader answers for `sql`, in the form of Rows: SQLite's message without the
// code that the reader's errors add to it.
std::string OurAnswer(const std::string& path, const std::string& sql,
                      std::chrono::milliseconds busyTime = 2000ms) {
    try {
        const SQLite::AutoDatabase db =
            OpenSQLiteDatabase(LocationOf(path), TimeInterval(busyTime.count() * 1000), ReadOnly);
        return Rows(db.Get(), sql);
    } catch (const SQLite::Error& error) {
        const std::string text = error.what();
        return "E: " + text.substr(0, text.find(" (SQLite error "));
    }
}

// A database of `fileRows` rows in its file and `logRows` more committed in the log beside it,
// left by a killed writer.
void MakeRowsInFileAndLog(const std::string& path, int fileRows, int logRows) {
    MakeRollbackDatabase(path, fileRows);
    RunAndDie(path, "pragma journal_mode=wal; pragma wal_autocheckpoint=0;"
                    "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                        std::to_string(logRows) + ") insert into t select " +
                        std::to_string(fileRows) + " + i, 'logged' from n");
}

// A log of SQLite's own with its commits, for putting beside another database.
std::string SomeLog(const Testing::TemporaryFolder& folder) {
    const std::string other = folder.Child("other");
    MakeLeftInTheLog(other, 10);
    return ReadBytes(other + "-wal");
}

struct Shape {
    const char* what;
    std::function<void(const std::string& path, const Testing::TemporaryFolder& folder)> make;
    const char* sql;
};

const Shape shapes[] = {
    {"marks left apart by the owner's next program, which was killed",
     [](const std::string& path, const auto&) { MakeMarksLeftApart(path, 100); }, countRows},
    {"marks apart forged in the index",
     [](const std::string& path, const auto&) {
         MakeLeftInTheLog(path, 100);
         Patch(path + "-shm", 128, std::string("\0\0\0\7", 4));
     },
     countRows},
    {"a log of 33 bytes that is no log",
     [](const std::string& path, const auto&) {
         MakeRollbackDatabase(path, 100);
         WriteBytes(path + "-wal", std::string(33, 'x'));
     },
     countRows},
    {"a log whose page size is no power of two",
     [](const std::string& path, const auto&) {
         MakeRowsInFileAndLog(path, 100, 20);
         Patch(path + "-wal", 8, std::string("\0\0\x03\0", 4));
     },
     countRows},
    {"a log whose header fails its checksum",
     [](const std::string& path, const auto&) {
         MakeRowsInFileAndLog(path, 100, 20);
         Patch(path + "-wal", 24, "zzzz");
     },
     countRows},
    {"a log whose header was changed after its checksum",
     [](const std::string& path, const auto&) {
         MakeRowsInFileAndLog(path, 100, 20);
         Patch(path + "-wal", 12, "zzzz");
     },
     countRows},
    {"a log of its header alone",
     [](const std::string& path, const auto&) {
         MakeRowsInFileAndLog(path, 100, 20);
         ::truncate((path + "-wal").c_str(), 32);
     },
     countRows},
    {"the rows of the file and of the log",
     [](const std::string& path, const auto&) { MakeRowsInFileAndLog(path, 100, 20); }, countRows},
    {"an empty database with a log beside it",
     [](const std::string& path, const auto& folder) {
         WriteBytes(path, "");
         WriteBytes(path + "-wal", SomeLog(folder));
     },
     countSchema},
    {"a database of one byte", [](const std::string& path, const auto&) { WriteBytes(path, "x"); },
     countSchema},
    {"a database of one byte with a log beside it",
     [](const std::string& path, const auto& folder) {
         WriteBytes(path, "x");
         WriteBytes(path + "-wal", SomeLog(folder));
     },
     countSchema},
};

TEST(CheckedReadShapes, EachShapeAnswersAsSQLitesOwnReaderAndIsLeftAsItWas) {
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const Testing::TemporaryFolder folder;
        const std::string path = folder.Child("db");
        shape.make(path, folder);
        const std::string expected = SQLitesOwnAnswer(path, shape.sql);
        ASSERT_EQ(expected.rfind("E: ", 0), std::string::npos) << expected;
        const std::string before = StateOfFiles(path);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(OurAnswer(path, shape.sql), expected);
        // Well inside the wait for a busy database: nothing of these is busy.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
        EXPECT_EQ(StateOfFiles(path), before);
    }
}

// A checkpoint under way writes the database file from the log with nothing else changing: a read
// then fails as busy. Once it has gone, the marks it left apart in the index do not make the
// database busy.
TEST(CheckedReadShapes, ACheckpointUnderWayMakesTheReadBusyAndTheMarksItLeavesDoNot) {
    const Testing::TemporaryFolder folder;
    const std::string path = folder.Child("db");
    MakeLeftInTheLog(path, 100);
    Patch(path + "-shm", 128, std::string("\0\0\0\7", 4));
    CheckpointLockHolder checkpoint(path + "-shm");
    ASSERT_TRUE(checkpoint.Held());
    EXPECT_EQ(OurAnswer(path, countRows, 200ms), "E: database is locked");
    checkpoint.End();
    EXPECT_EQ(OurAnswer(path, countRows, 200ms), "100 100");
}

// A checkpoint that begins while a read goes on may write the database file without changing a
// byte of the index (the marks of one killed before it already say where it sets out to go): the
// read fails as busy at its next page all the same.
TEST(CheckedReadShapes, ACheckpointThatBeginsDuringAReadMakesItFailAsBusy) {
    const Testing::TemporaryFolder folder;
    const std::string path = folder.Child("db");
    MakeLeftInTheLog(path, 2000, 4096, 1000);
    RunAndDie(path, "select count(*) from t");
    const SQLite::AutoDatabase db =
        OpenSQLiteDatabase(LocationOf(path), {0ms, [] { return false; }});
    const SQLite::AutoStmt statement = SQLite::prepare(db, "select v from t", -1);
    int rows = 0;
    std::string error;
    try {
        SQLite::Stepper stepper(statement);
        const CheckpointLockHolder checkpoint(path + "-shm");
        ASSERT_TRUE(checkpoint.Held());
        for (; stepper.HasRow(); stepper.step())
            ++rows;
    } catch (const SQLite::Error& failed) {
        error = failed.what();
    }
    EXPECT_NE(error.find("database is locked"), std::string::npos) << rows << " rows, " << error;
    EXPECT_LT(rows, 2000);
}

// A log as long as the reader takes is read; one byte longer, the database is busy at once, well
// before the call's time has run out, and the log is not read.
TEST(CheckedReadShapes, ALogLongerThanTheReaderTakesIsBusyAtOnce) {
    for (const bool longer : {false, true}) {
        SCOPED_TRACE(longer ? "longer" : "as long");
        const Testing::TemporaryFolder folder;
        const std::string path = folder.Child("db");
        MakeRowsInFileAndLog(path, 100, 20);
        // The frames SQLite wrote, then no more: the rest of the log holds none.
        ASSERT_EQ(::truncate((path + "-wal").c_str(),
                             static_cast<off_t>(SQLite::maxForeignLogBytes + (longer ? 1 : 0))),
                  0);
        const std::string expected =
            longer ? "E: database is locked" : SQLitesOwnAnswer(path, countRows);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(OurAnswer(path, countRows, 10s), expected);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    }
}

// SQLite pauses by itself only in a retry of its own without the busy handler, which the reader
// never needs: after such a pause the attempt under way is the last, and the call fails as busy
// at once instead of waiting out its time. The pause is made here from the caller's check, which
// the reader asks as it reads the log, in a database whose checkpoint keeps every read busy.
TEST(CheckedReadShapes, APauseOfSQLitesOwnEndsTheWaitAtOnce) {
    const Testing::TemporaryFolder folder;
    const std::string path = folder.Child("db");
    MakeLeftInTheLog(path, 100);
    CheckpointLockHolder checkpoint(path + "-shm");
    ASSERT_TRUE(checkpoint.Held());
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "not paused");
        const auto pause = [paused] {
            sqlite3_vfs* vfs = sqlite3_vfs_find("checked-descriptors");
            if (paused && vfs != nullptr) vfs->xSleep(vfs, 1000);
            return false;
        };
        const auto started = std::chrono::steady_clock::now();
        std::string answer;
        try {
            const SQLite::AutoDatabase db = OpenSQLiteDatabase(LocationOf(path), {1500ms, pause});
            answer = Rows(db.Get(), countRows);
        } catch (const SQLite::Error& error) {
            answer = error.what();
        }
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_NE(answer.find("database is locked"), std::string::npos) << answer;
        if (paused)
            EXPECT_LT(took, 1000ms);
        else
            EXPECT_GE(took, 1400ms);
    }
}

} // namespace CheckedReadShapesTesting

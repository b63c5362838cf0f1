// A writer process that saves notations in a loop is killed at random moments: every file's rows
// stay whole and of one save, never older than the last save the writer reported.
#include "agent/sites/notation/tests/NotationStoreSupport.h"

#include "agent/sites/notation/NotationBufferColumn.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/text/checksums/ChecksumReceiver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace NotationStoreTesting;

namespace {

// Three files of 20 records make 60 rows, the number a complete snapshot must have.
constexpr std::size_t cFiles = 3;
constexpr std::uint32_t cRecords = 20;
constexpr int cRounds = 100;

// Runs on every opening of the same database, by the writer and by the checking process, hence IF
// NOT EXISTS.
const char* const cChecksTable = "CREATE TABLE IF NOT EXISTS CHECKS ( File_Id INTEGER PRIMARY KEY, "
                                 "Value INTEGER, Generation INTEGER )";

// The writer: every record of every file stamped with the generation, saved in one transaction
// with each file's check value, the generation reported once committed.
[[noreturn]] void RunWriter(const std::string& folder, int report, std::uint64_t firstGeneration) {
    // This runs in a forked child, so no exception may escape into the test framework's copy
    // there. _exit ends the process without running destructors or exit handlers inherited from
    // the parent.
    try {
        NoAdvice advice;
        RecordingTarget target;
        StoreFixture fixture(folder, cFiles, &target);
        SQLite::exec(fixture.db, cChecksTable);
        for (std::uint64_t generation = firstGeneration;; ++generation) {
            for (std::size_t file = 0; file < cFiles; ++file)
                for (std::uint32_t index = 0; index < cRecords; ++index) {
                    // The generation serves as the notation id, so a reader can tell from any row
                    // which save it came from.
                    Notation notation(generation, {MessageFlag::leaf, index, index + 1, 0});
                    notation.SetReportSequence(static_cast<std::uint32_t>(generation));
                    fixture.Store(file).Write(notation, index);
                }
            // One transaction covers the rows of all files and their check values, so a kill at
            // any point leaves either the previous save or this one.
            SQLite::exec(fixture.db, "BEGIN");
            for (auto& file : fixture.content) {
                file->GetNotationFile().WriteNotations(file->Id(), true);
                SQLite::exec(fixture.db, ("INSERT OR REPLACE INTO CHECKS VALUES (" +
                                          std::to_string(file->Id()) + ", " +
                                          std::to_string(file->NotationCheckValue()) + ", " +
                                          std::to_string(generation) + ")")
                                             .c_str());
            }
            SQLite::exec(fixture.db, "COMMIT");
            for (auto& file : fixture.content)
                file->SiteDataContainsNotations();
            // Reported after the COMMIT, so a reported generation is a lower bound. A kill between
            // the two leaves the database one save ahead of the pipe.
            if (::write(report, &generation, sizeof generation) != sizeof generation) ::_exit(2);
        }
    } catch (...) {
        ::_exit(1);
    }
}

// Reads until end of file and returns 0 if nothing was reported. End of file comes only when no
// process holds the write end, so the parent must have closed its copy and the writer must be
// gone.
std::uint64_t LastReported(int pipe) {
    std::uint64_t last = 0;
    std::uint64_t generation = 0;
    while (::read(pipe, &generation, sizeof generation) == sizeof generation)
        last = generation;
    return last;
}

TEST(NotationStoreCrashTest, AKilledWriterLeavesEveryFileWholeAndOfOneSave) {
    Testing::TemporaryFolder folder;
    // A fixed seed draws the same delays in every run, although the point at which a kill lands
    // still varies.
    std::mt19937 random(20261218);
    // Kept across rounds, like the folder: each writer continues on the database the previous one
    // left.
    std::uint64_t lastReported = 0;
    int badRestores = 0;
    for (int round = 0; round < cRounds; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(fds[0]);
            // Round 0 counts from 1000000 and round 1 from 2000000, so a later round's saves have
            // higher generations as long as a round makes fewer than a million.
            RunWriter(folder.Path(), fds[1], static_cast<std::uint64_t>(round + 1) * 1000000);
        }
        ::close(fds[1]);
        // Every tenth writer is killed only after a save of its own, so that on a slow or busy
        // machine, where setting up may outlast the longest delay, kills after saves still occur.
        std::uint64_t early = 0;
        if (round % 10 == 0 && ::read(fds[0], &early, sizeof early) != sizeof early) early = 0;
        ::usleep(std::uniform_int_distribution<unsigned>(1000, 40000)(random));
        ::kill(writer, SIGKILL);
        int status = 0;
        ::waitpid(writer, &status, 0);
        // A writer that left through _exit was not signalled, and its status shows whether an
        // exception or a failed report ended it.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
        // The early read took its value out of the pipe. If the writer reported nothing more,
        // LastReported gives 0 and the early value must count.
        const std::uint64_t reported = std::max(early, LastReported(fds[0]));
        ::close(fds[0]);
        // A writer killed before its first report leaves the earlier bound standing, since its
        // predecessors' saves must still be there.
        if (reported) lastReported = reported;

        NoAdvice advice;
        RecordingTarget target;
        StoreFixture fixture(folder.Path(), cFiles, &target);
        // The writer may have been killed before it created this table, and the query below needs
        // it.
        SQLite::exec(fixture.db, cChecksTable);
        {
            SQLite::AutoStmt check = SQLite::prepare(fixture.db, "PRAGMA integrity_check", -1);
            SQLite::Stepper row(check);
            ASSERT_STREQ(reinterpret_cast<const char*>(SQLite::column_text(check, 0)), "ok");
        }
        for (std::uint32_t fileId = 1; fileId <= cFiles; ++fileId) {
            SCOPED_TRACE(fileId);
            SQLite::AutoStmt rows = SQLite::prepare(
                fixture.db,
                "SELECT NotationBuffer FROM NOTATION_FILE WHERE File_Id = ? ORDER BY "
                "Sequence_Number",
                -1);
            SQLite::bind_int64(rows, 1, fileId);
            ChecksumReceiver checksum;
            std::uint32_t count = 0;
            std::uint64_t generation = 0;
            for (SQLite::Stepper row(rows); row.HasRow(); row.step(), ++count) {
                const NotationBuffer record = SQLite::column<NotationBuffer>(rows, 0);
                checksum.Receive(record.Bytes());
                if (count == 0) generation = record.DravinID();
                EXPECT_EQ(record.DravinID(), generation) << "record " << count;
            }
            // Once any save has been reported, an empty file is no longer excused and fails the
            // count below.
            if (lastReported == 0 && count == 0) continue; // nothing saved yet
            EXPECT_EQ(count, cRecords);
            // Not an equality, because the last commit may have gone unreported.
            EXPECT_GE(generation, lastReported);
            SQLite::AutoStmt stored = SQLite::prepare(
                fixture.db, "SELECT Value, Generation FROM CHECKS WHERE File_Id = ?", -1);
            SQLite::bind_int64(stored, 1, fileId);
            SQLite::Stepper row(stored);
            ASSERT_TRUE(row.HasRow());
            // The writer took this value from its records in memory, while the other side is
            // computed from the stored rows, so they agree only if both belong to the same save.
            EXPECT_EQ(static_cast<std::uint32_t>(SQLite::column_int64(stored, 0)),
                      checksum.Checksum());
            EXPECT_EQ(static_cast<std::uint64_t>(SQLite::column_int64(stored, 1)), generation);

            ChecksumReceiver restored;
            // Restoring must feed the same bytes to the receiver as reading the rows directly.
            // File ids start at 1, positions in content at 0.
            NotationFile::RestoreNotations(*fixture.content[fileId - 1], restored, fileId, advice);
            EXPECT_EQ(restored.Checksum(), checksum.Checksum());
        }
        // The target notes the calls it receives; those starting with "reread" are counted over
        // all rounds.
        for (const std::string& call : target.calls)
            if (call.rfind("reread", 0) == 0) ++badRestores;
    }
    EXPECT_EQ(badRestores, 0);
    // Without a completed save, each round would skip its checks and the test would pass having
    // proved nothing.
    EXPECT_GT(lastReported, 0u) << "no save ever completed: the rounds are too short";
}

TEST(NotationStoreCrashTest, AReaderBesideTheWriterSeesOnlyWholeSaves) {
    Testing::TemporaryFolder folder;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(fds[0]);
        RunWriter(folder.Path(), fds[1], 1);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    // Wait for the first save, then read beside the writer.
    std::uint64_t generation = 0;
    // The read end does not block, so the read fails until the first generation arrives and the
    // loop tries again after a millisecond.
    while (::read(fds[0], &generation, sizeof generation) != sizeof generation)
        ::usleep(1000);
    int snapshots = 0;
    {
        SQLite::AutoDatabase db = SQLite::open_db((folder.Path() + "/site.db").c_str());
        // Waits up to ten seconds for a lock held by the writer instead of failing at once.
        SQLite::exec(db, "PRAGMA busy_timeout = 10000");
        for (; snapshots < 200; ++snapshots) {
            SQLite::exec(db, "BEGIN");
            std::uint32_t count = 0;
            std::uint64_t first = 0;
            bool mixed = false;
            {
                // The inner scope finishes the statement before the COMMIT that ends the snapshot.
                SQLite::AutoStmt rows = SQLite::prepare(
                    db, "SELECT File_Id, NotationBuffer FROM NOTATION_FILE ORDER BY File_Id", -1);
                for (SQLite::Stepper row(rows); row.HasRow(); row.step(), ++count) {
                    const NotationBuffer record = SQLite::column<NotationBuffer>(rows, 1);
                    if (count == 0) first = record.DravinID();
                    // Rows of all files are compared with the very first one, so files taken from
                    // two different saves are noticed as well as a torn file.
                    mixed = mixed || record.DravinID() != first;
                }
            }
            SQLite::exec(db, "COMMIT");
            EXPECT_FALSE(mixed) << "snapshot " << snapshots;
            EXPECT_EQ(count, cFiles * cRecords);
        }
    }
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    ::close(fds[0]);
}

} // namespace

// Databases that another connection holds locked, and statements that run long: waiting with a
// pause between attempts, and giving up when the evaluation is interrupted.
#include "files/inspectors/sqlite/SQLiteInspectors.h"
#include "files/inspectors/sqlite/tests/SQLiteTestDatabase.h"
#include "foundation/formats/sqlite/tests/ForeignDatabaseShapes.h"

#include "foundation/formats/sqlite/SQLiteError.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/types/core/StringFunctions.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

using sqlitetest::TestDatabase;

struct Interrupted {};

// Counts the interruption checks and interrupts from the check `interruptAt` on (0: never).
class CountingContext : public InspectorContext, public InspectorInterrupter {
public:
    explicit CountingContext(int interruptAt = 0) : interruptAt_(interruptAt) {}
    bool TooSoon() const override {
        ++checks;
        return false;
    }
    void ThrowInterruptingEvent() const override {
        if (interruptAt_ != 0 && checks >= interruptAt_) throw Interrupted();
    }

    mutable std::atomic<int> checks{0};

private:
    int interruptAt_;
};

// Holds an exclusive lock on the database from construction until `duration` has passed.
class ExclusiveLock {
public:
    ExclusiveLock(const std::string& path, std::chrono::milliseconds duration) {
        std::promise<void> locked;
        std::future<void> held = locked.get_future();
        holder_ = std::thread([path, duration, &locked] {
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
            locked.set_value();
            std::this_thread::sleep_for(duration);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        held.wait();
    }
    ~ExclusiveLock() { holder_.join(); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    std::thread holder_;
};

inspector_string Text(const char* text) {
    return AsPlainInspectorString(ConstData(std::string_view(text)));
}

std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const SQLite::Error& error) {
        return error.what();
    }
    return "no error";
}

TEST(SQLiteLocking, ABusyDatabaseIsWaitedForWithPausesBetweenAttempts) {
    const TestDatabase database;
    const CountingContext context;
    const InspectorContextMaintainer installed(&context);
    const sqlite_db db(EncodingCast<UStringRef<UTF8>>(database.path.c_str()));
    const auto started = std::chrono::steady_clock::now();
    const ExclusiveLock lock(database.path, std::chrono::milliseconds(300));
    const sqlite_statement count = Statement(Text("select count(*) from t"), Of{}, db);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
    EXPECT_EQ(MakeString(AsString(sqlite_row(count)).Bytes()), "1");
    // A pause between attempts: tens of checks in 300 ms, not the thousands of a busy loop.
    EXPECT_LT(context.checks.load(), 200);
}

// Another program that holds an exclusive lock on the database until it is ended, or at most
// `holdFor`: a wait without a bound then ends too, with the statement's success.
class LockingProgram {
public:
    LockingProgram(const std::string& path, std::chrono::seconds holdFor) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            const int locked = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
            const char answer = locked == SQLITE_OK ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            std::this_thread::sleep_for(holdFor);
            ::_exit(0);
        }
        ::close(ready[1]);
        char answer = 'n';
        locked_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~LockingProgram() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    LockingProgram(const LockingProgram&) = delete;
    LockingProgram& operator=(const LockingProgram&) = delete;
    bool Locked() const { return locked_; }

private:
    pid_t child_ = -1;
    bool locked_ = false;
};

// The other program lets go after 8 seconds, well past the bound of the wait: the test ends
// within that either way, and a statement that succeeds then was waited for without a bound.
TEST(SQLiteLocking, ADatabaseThatStaysBusyFailsAsBusyAfterAShortWait) {
    const TestDatabase database;
    const CountingContext context;
    const InspectorContextMaintainer installed(&context);
    const sqlite_db db(EncodingCast<UStringRef<UTF8>>(database.path.c_str()));
    const std::chrono::seconds holdFor(8);
    const LockingProgram program(database.path, holdFor);
    ASSERT_TRUE(program.Locked());
    const auto started = std::chrono::steady_clock::now();
    const std::string error = ErrorOf([&] { Statement(Text("select count(*) from t"), Of{}, db); });
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_NE(error, "no error")
        << "the statement waited "
        << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()
        << " ms, until the other program let go of its lock: a busy "
           "database is waited for without a bound";
    EXPECT_NE(error.find("(SQLite error 0-5)"), std::string::npos) << error;
    EXPECT_GE(waited, std::chrono::milliseconds(1000));
    EXPECT_LT(waited, holdFor);
}

// An evaluation whose every interruption check takes a while, as one whose share of the processor
// is spent: a wait that counted its attempts would last as many times longer.
class SlowChecksContext : public InspectorContext, public InspectorInterrupter {
public:
    bool TooSoon() const override {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return false;
    }
    void ThrowInterruptingEvent() const override {}
};

// What keeps another program's database busy for longer than a question may wait: a lock on the
// database file, or a checkpoint under way in a database whose log each new attempt reads again.
struct Holder {
    const char* what;
    std::function<std::shared_ptr<void>(const std::string& path)> hold;
};

const Holder holders[] = {
    {"a lock on the database",
     [](const std::string& path) {
         return std::make_shared<LockingProgram>(path, std::chrono::seconds(8));
     }},
    {"a checkpoint under way",
     [](const std::string& path) {
         ::unlink(path.c_str());
         ForeignShapes::MakeMarksLeftApart(path, 2000);
         return std::make_shared<ForeignShapes::CheckpointLockHolder>(path + "-shm");
     }},
};

// The wait ends by the clock, two seconds after the question's first attempt, however long each
// attempt and each check takes.
TEST(SQLiteLocking, AWaitEndsByTheClockWhateverItsAttemptsAndChecksCost) {
    for (const Holder& holder : holders) {
        SCOPED_TRACE(holder.what);
        const TestDatabase database;
        const SlowChecksContext context;
        const InspectorContextMaintainer installed(&context);
        const std::shared_ptr<void> held = holder.hold(database.path);
        const sqlite_db db(EncodingCast<UStringRef<UTF8>>(database.path.c_str()));
        const auto started = std::chrono::steady_clock::now();
        const std::string error =
            ErrorOf([&] { Statement(Text("select count(*) from t"), Of{}, db); });
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_NE(error.find("database is locked"), std::string::npos) << error;
        EXPECT_GE(waited, std::chrono::milliseconds(1500));
        EXPECT_LT(waited, std::chrono::milliseconds(4500));
    }
}

// The bytes this process has read so far.
std::uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    for (std::string name; io >> name;) {
        std::uint64_t value = 0;
        io >> value;
        if (name == "rchar:") return value;
    }
    return 0;
}

// An evaluation interrupted while the owner's log is read stops the reading then, and the question
// fails as busy: the log is not read to its end first.
TEST(SQLiteLocking, AnInterruptionEndsTheReadingOfTheLog) {
    const Testing::TemporaryFolder folder;
    const std::string path = folder.Child("db");
    ForeignShapes::MakeLeftInTheLog(path, 8000, 4096, 1000);
    const std::uint64_t logBytes = std::filesystem::file_size(path + "-wal");
    ASSERT_GT(logBytes, 4u << 20);
    const CountingContext context(1);
    const InspectorContextMaintainer installed(&context);
    const sqlite_db db(EncodingCast<UStringRef<UTF8>>(path.c_str()));
    const std::uint64_t before = BytesRead();
    const std::string error = ErrorOf([&] { Statement(Text("select count(*) from t"), Of{}, db); });
    const std::uint64_t read = BytesRead() - before;
    EXPECT_NE(error.find("database is locked"), std::string::npos) << error;
    EXPECT_LT(read, logBytes / 2);
}

TEST(SQLiteLocking, AnInterruptedWaitFailsAsBusy) {
    const TestDatabase database;
    const CountingContext context(3);
    const InspectorContextMaintainer installed(&context);
    const sqlite_db db(EncodingCast<UStringRef<UTF8>>(database.path.c_str()));
    const ExclusiveLock lock(database.path, std::chrono::milliseconds(500));
    const std::string error = ErrorOf([&] { Statement(Text("select count(*) from t"), Of{}, db); });
    EXPECT_NE(error.find("(SQLite error 0-5)"), std::string::npos) << error;
}

TEST(SQLiteLocking, AnInterruptedStatementStops) {
    const TestDatabase database;
    const CountingContext context(50);
    const InspectorContextMaintainer installed(&context);
    const sqlite_db db(EncodingCast<UStringRef<UTF8>>(database.path.c_str()));
    const std::string error = ErrorOf([&] {
        Statement(Text("with recursive c(x) as (select 1 union all select x + 1 from c) "
                       "select count(*) from c"),
                  Of{}, db);
    });
    EXPECT_NE(error.find("(SQLite error 0-9)"), std::string::npos) << error;
}

} // namespace

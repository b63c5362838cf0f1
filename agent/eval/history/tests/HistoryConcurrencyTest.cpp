// Two owners of the action history on one file at the same time, as the agent's main thread and
// its user-interface manager are: each waits for the other's locks, so neither ever fails as
// busy ("database is locked"), whether the other is a thread of the process or another process.
#include "agent/eval/history/ActionHistoryIO.h"

#include "agent/eval/history/tests/HistoryTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <string>
#include <thread>

namespace {

using namespace historytests;
using testing::ElementsAre;

constexpr int cRows = 300;

class HistoryConcurrencyTest : public HistoryFixture {
protected:
    // Writes `cRows` actions with a state each, purging now and then (the purge's transaction
    // holds its lock over three statements).
    static void Write(ActionHistoryIO& history) {
        for (int id = 1; id <= cRows; ++id) {
            history.CreatePerActionData(id, "op", Instant(1000000LL * (1000 + id)), "name", "run",
                                        "sh", "", false, false, false, false, "");
            history.UpdatePerActionInstantiationState(id, 1, 1, Instant(1000000LL * id), 2, "Done");
            if (id % 50 == 0) history.PurgeActionHistoryItems(Instant(1000000LL * 1000));
        }
    }
    // Reads and records offers until `done`, as the user-interface manager does; counts its
    // rounds in `rounds`.
    static int ReadUntil(ActionHistoryIO& history, const std::atomic<bool>& done,
                         std::atomic<int>* counter = nullptr) {
        int rounds = 0;
        while (!done.load()) {
            std::vector<ActionHistoryItem> items;
            history.ReadActionHistoryItems(Instant::First(), Instant(1000000LL * 100000), items);
            ActionHistoryDetails details;
            history.ReadActionHistoryDetails(1, 1, details);
            history.UpdateOffer(rounds % 7, "ann", rounds % 2 == 0);
            history.OfferIsHidden(rounds % 7, "ann");
            ++rounds;
            if (counter) ++*counter;
        }
        return rounds;
    }
};

INSTANTIATE_TEST_SUITE_P(Locales, HistoryConcurrencyTest, ::testing::Values("C", "C.UTF-8"));

TEST_P(HistoryConcurrencyTest, AThreadReadsWhileAnotherObjectWrites) {
    ActionHistoryIO writer(Location(), logger);
    std::atomic<bool> done{false};
    std::atomic<int> started{0};
    std::string readerFailure;
    int rounds = 0;
    std::thread reader([&] {
        try {
            ActionHistoryIO own(Location(), logger);
            rounds = ReadUntil(own, done, &started);
        } catch (const std::exception& failure) {
            readerFailure = failure.what();
            started = 1;
        }
    });
    // The writing starts once the reader reads.
    while (started.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string writerFailure;
    try {
        Write(writer);
    } catch (const std::exception& failure) {
        writerFailure = failure.what();
    }
    done = true;
    reader.join();
    EXPECT_EQ(writerFailure, "");
    EXPECT_EQ(readerFailure, "");
    EXPECT_GT(rounds, 0);
    EXPECT_THAT(Rows("select count(*) from ACTION_STATE_HISTORY"),
                ElementsAre(std::to_string(cRows)));
    EXPECT_TRUE(logger.lines.empty());
}

TEST_P(HistoryConcurrencyTest, AnotherProcessWritesWhileThisOneReads) {
    ActionHistoryIO reader(Location(), logger);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        try {
            RecordingLogger own;
            ActionHistoryIO writer(Location(), own);
            Write(writer);
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    std::atomic<bool> done{false};
    std::string failure;
    std::thread waiter([&] {
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failure = "the writer failed";
        done = true;
    });
    int rounds = 0;
    try {
        rounds = ReadUntil(reader, done);
    } catch (const std::exception& error) {
        failure = error.what();
        done = true;
    }
    waiter.join();
    EXPECT_EQ(failure, "");
    EXPECT_GT(rounds, 0);
    EXPECT_THAT(Rows("select count(*) from ACTION_STATE_HISTORY"),
                ElementsAre(std::to_string(cRows)));
}

} // namespace

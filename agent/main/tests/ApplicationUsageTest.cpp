// Application-usage statistics of the agent's build: launches, run time and ends written to the
// ".stat" files, merged entries, the tracking list, start and stop events, the usage summary,
// and malformed statistics files.
#include "agent/main/ProcessStatFiles.h"
#include "agent/main/ProcessTableBuild.h"
#include "agent/main/ProcessTableErrors.h"
#include "agent/main/tests/UsageTestSupport.h"
#include "foundation/io/measurelog/MeasureLogger.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace {

using namespace UsageTest;

constexpr std::int64_t second = 1000000;
Instant fakeNow;

struct Event {
    LogMeasureEventType type;
    std::uint32_t number;
    std::string path;
};

// Records the events of the programs under /opt/t/: it stays attached to the shared table for
// the rest of the run, in which other tests run many programs.
class RecordingLogger : public MeasureLogger {
public:
    void RecordEventReport(const Instant&, std::uint32_t) override {}
    void RecordEventFinish(const Instant&) override {}
    void RecordEventApp(LogMeasureEventType type, const Instant&, std::uint32_t count,
                        const UStringRef<UTF8>&, const UStringRef<UTF8>& path,
                        const Instant&) override {
        std::string text(reinterpret_cast<const char*>(path.begin()), path.SizeInUnits());
        if (text.rfind("/opt/t/", 0) == 0) events.push_back({type, count, std::move(text)});
    }
    bool FindAppEvent(const UStringRef<UTF8>&, MeasureLogStream&) override { return false; }
    void SampleTimeStamp(const Instant& now) override { samples.push_back(now); }
    bool EstablishInitialCounts(std::uint64_t&, std::uint64_t, ProcessCounts&,
                                const UStringRef<UTF8>&, Instant&, Instant&) override {
        return false;
    }
    std::vector<Event> events;
    std::vector<Instant> samples;
};

class ApplicationUsageTest : public UsageFixture {
protected:
    ApplicationUsageTest() {
        fakeNow = Instant(1700000000 * second);
        SetProcessTableClock([] { return fakeNow; });
    }
    ~ApplicationUsageTest() override { SetProcessTableClock(nullptr); }

    void Pass(std::vector<std::string> running, std::int64_t secondsLater = 60) {
        fakeNow += TimeInterval(secondsLater * second);
        Running(std::move(running));
        table.BeginLoop();
    }
    // The entries and stored records that `step` looks at.
    template <class Step>
    std::uint64_t Cost(const Step& step) {
        const std::uint64_t before = table.EntriesExamined() + StatRecordsExamined();
        step();
        return table.EntriesExamined() + StatRecordsExamined() - before;
    }
    Record Only(const std::string& identity) {
        const std::vector<Record> records = ReadVersion5(Read(identity));
        EXPECT_EQ(records.size(), 1u) << identity;
        return records.empty() ? Record{} : records[0];
    }
};

TEST_F(ApplicationUsageTest, LaunchesRunTimeAndEndsReachTheFile) {
    Track("+:zel-cycle:");
    const std::string program = "/opt/t/zel-cycle";
    Pass({program}, 0);
    const std::int64_t t0 = fakeNow.Microseconds();
    Record r = Only("zel-cycle");
    EXPECT_EQ(r.runCount, 1u);
    EXPECT_EQ(r.firstSeen, t0);
    EXPECT_EQ(r.lastStart, t0);
    EXPECT_EQ(r.lastSeen, t0);
    EXPECT_EQ(r.totalRunTime, 0);
    EXPECT_EQ(r.path, ""); // paths are not tracked

    const std::string afterLaunch = Read("zel-cycle");
    Pass({program});
    Pass({program});
    EXPECT_EQ(Read("zel-cycle"), afterLaunch); // run time alone is written after 10 minutes

    Pass({});
    r = Only("zel-cycle");
    EXPECT_EQ(r.runCount, 1u);
    EXPECT_EQ(r.lastStart, t0);
    EXPECT_EQ(r.lastSeen, t0 + 120 * second);
    EXPECT_EQ(r.totalRunTime, 120 * second);
    EXPECT_EQ(r.firstSeen, t0);

    Pass({program}); // a new launch
    r = Only("zel-cycle");
    EXPECT_EQ(r.runCount, 2u);
    EXPECT_EQ(r.lastStart, t0 + 240 * second);
    EXPECT_EQ(r.totalRunTime, 120 * second);

    Pass({program}, 11 * 60);
    r = Only("zel-cycle");
    EXPECT_EQ(r.runCount, 2u);
    EXPECT_EQ(r.totalRunTime, (120 + 11 * 60) * second);
    EXPECT_EQ(r.lastSeen, fakeNow.Microseconds());

    // Nothing but the statistics file is left in the folder.
    EXPECT_FALSE(Exists(statistics.Child("zel-cycle.stattmp")));
}

TEST_F(ApplicationUsageTest, InstancesStartAndStopAsNumberedEvents) {
    static RecordingLogger logger;
    table.SetMeasureLogger(&logger);
    const std::string program = "/opt/t/zel-twice";
    Pass({program, program});
    EXPECT_EQ(table.GetProcessEntryByName(Ref(program))->activeCount, 2u);
    Pass({});
    std::vector<std::pair<LogMeasureEventType, std::uint32_t>> seen;
    for (const Event& event : logger.events)
        if (event.path == program) seen.emplace_back(event.type, event.number);
    using T = LogMeasureEventType;
    EXPECT_EQ(
        seen,
        (std::vector<std::pair<T, std::uint32_t>>{
            {T::ProgramStart, 0}, {T::ProgramStart, 1}, {T::ProgramEnd, 2}, {T::ProgramEnd, 1}}));
    ASSERT_FALSE(logger.samples.empty());
    EXPECT_EQ(logger.samples.back(), fakeNow);
}

TEST_F(ApplicationUsageTest, OneProgramAtTwoPathsIsOneRecordUnlessPathsAreTracked) {
    Track("+:zel-twin:zel-pair:");
    Pass({"/a/zel-twin", "/b/zel-twin"});
    EXPECT_EQ(Only("zel-twin").runCount, 1u);

    Track("+:zel-twin:zel-pair:", true);
    Pass({"/a/zel-pair", "/b/zel-pair"});
    std::vector<Record> records = ReadVersion5(Read("zel-pair"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].path, "/a/zel-pair");
    EXPECT_EQ(records[1].path, "/b/zel-pair");
    EXPECT_EQ(records[0].runCount + records[1].runCount, 2u);

    // Switching path tracking off drops the paths and folds the records.
    Pass({});
    Track("+:zel-twin:zel-pair:", false);
    const Record folded = Only("zel-pair");
    EXPECT_EQ(folded.runCount, 2u);
    EXPECT_EQ(folded.path, "");
}

TEST_F(ApplicationUsageTest, ChangingTheListCountsRunningProgramsAndDropsUntrackedFiles) {
    Track("+:zel-other:");
    Store("zel-dropped", Version5({{1, 1, 2, 3, 4, 0, "", ""}})); // stored by an older list
    Pass({"/c/zel-late"});
    EXPECT_FALSE(Exists(StatPath("zel-late")));

    Track("+:zel-late:");
    EXPECT_EQ(Only("zel-late").runCount, 1u);
    EXPECT_EQ(Only("zel-late").lastStart, fakeNow.Microseconds());
    EXPECT_FALSE(Exists(StatPath("zel-dropped")));
}

TEST_F(ApplicationUsageTest, TheSummaryMergesStoredRecordsWithLivePrograms) {
    Store("zel-sum", Version5({{4, 100, 200, 300, 1000, 0, "", ""}}));
    Track("+:zel-sum:zel-none:");
    Pass({"/x/zel-sum"});
    std::vector<Record> records;
    std::uint32_t running = 0;
    ASSERT_TRUE(Usage("zel-sum", records, running));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].runCount, 5u);
    EXPECT_EQ(records[0].firstSeen, 100);
    EXPECT_EQ(records[0].lastStart, fakeNow.Microseconds());
    EXPECT_EQ(records[0].totalRunTime, 1000);
    EXPECT_EQ(running, 1u);
    EXPECT_EQ(Only("zel-sum").runCount, 5u); // the launch was written

    EXPECT_FALSE(Usage("zel-none", records, running)); // nothing known
    EXPECT_THROW(Usage("zel-untracked", records, running), ausNameInspectorDefinedError);
    ProcessStatImage* image = nullptr;
    std::uint32_t count = 0;
    EXPECT_FALSE(table.GetAppUsage(Ref("zel-sum"), image, count, running, nullptr));
    Track("-:");
    EXPECT_FALSE(Usage("a..b", records, running));

    Setting("EnableAppUsageSummary", "0");
    table.RefreshConfigurationStatistics(Folder());
    try {
        Usage("zel-sum", records, running);
        ADD_FAILURE() << "no error";
    } catch (const ausInspectorDefinedError& e) {
        const ConstData text = e.Message();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.begin()), text.Size()),
                  "application usage summary inspector is disabled");
    }
}

TEST_F(ApplicationUsageTest, MalformedFilesAreRefusedAndReplacedByTheNextWrite) {
    std::string pastEnd = Version5({{1, 1, 1, 1, 0, 0, "", ""}});
    pastEnd.resize(pastEnd.size() - 4);
    pastEnd += std::string("\0\0\0\x64pa", 6); // a path of 100 bytes with 2 present
    std::string shortLength = Version5({{1, 1, 1, 1, 0, 0, "", ""}});
    shortLength.resize(shortLength.size() - 2);
    std::string badVersion = Version5({{1, 1, 1, 1, 0, 0, "", ""}});
    badVersion[3] = 7;
    const std::string keep = Version5({{9, 9, 9, 9, 9, 0, "", ""}});
    Track("+:zel-bad:zel-keep:");
    Store("zel-keep", keep);

    struct Case {
        const char* name;
        std::string content;
    };
    for (const Case& c : {Case{"empty", ""}, Case{"too short", std::string(50, 'x')},
                          Case{"header only", std::string("\0\0\0\x05\0\0\0\x01", 8)},
                          Case{"unknown version", badVersion}, Case{"path past the end", pastEnd},
                          Case{"cut path length", shortLength}}) {
        Store("zel-bad", c.content);
        std::vector<Record> records;
        std::uint32_t running = 0;
        EXPECT_THROW(Usage("zel-bad", records, running), InvalidStatFile) << c.name;

        Pass({"/bad/zel-bad"});
        EXPECT_EQ(Only("zel-bad").runCount, 1u) << c.name;
        Pass({});
        EXPECT_EQ(Read("zel-keep"), keep);
    }

    // Larger than any statistics file may be: refused without reading it.
    {
        const std::string path = StatPath("zel-bad");
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(maxStatFileSize + 1)), 0);
        std::vector<Record> records;
        std::uint32_t running = 0;
        EXPECT_THROW(Usage("zel-bad", records, running), InvalidStatFile);
    }

    // A header claiming more records than the file holds loads none, without a huge image.
    Store("zel-bad", Version5({{1, 1, 1, 1, 0, 0, "", ""}}, 0xFFFFFFFF));
    std::vector<Record> records;
    std::uint32_t running = 0;
    ASSERT_TRUE(Usage("zel-bad", records, running));
    // Nothing loaded, and the ended program's usage was all written already.
    EXPECT_TRUE(records.empty());
}

// How many events of `mask` the files named `name` in `folder` see while `step` runs (an
// overflowing queue counts as many). Closes are watched too, so that opens one after another are
// not merged into one event.
std::size_t EventsDuring(const std::string& folder, const std::string& name, std::uint32_t mask,
                         const std::function<void()>& step) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(inotify_add_watch(watch, folder.c_str(), mask | IN_CLOSE), 0);
    step();
    std::size_t events = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->mask & IN_Q_OVERFLOW) events += 1000000;
            if ((event->mask & mask) != 0 && event->len != 0 && name == event->name) ++events;
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    return events;
}

class ManyPathsOfOneNameTest : public ApplicationUsageTest,
                               public testing::WithParamInterface<bool> {
protected:
    static constexpr std::size_t many = 3000;
    Testing::TemporaryFolder programs;
};

// Many paths of one tracked program name, each its own record (with path tracking by its path;
// without, by its executable's size): each pass, the usage summary and the write of the running
// programs look at each entry and each record a bounded number of times, and the statistics of
// the running programs are written once for the name.
TEST_P(ManyPathsOfOneNameTest, EachPassLooksAtEachEntryABoundedNumberOfTimes) {
    const bool pathTracking = GetParam();
    ForgetEveryEntry();
    Track("+:zel-many:", pathTracking);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < many; ++i) {
        paths.push_back(programs.Child(std::to_string(i) + "/zel-many"));
        if (pathTracking) continue;
        ASSERT_EQ(::mkdir(programs.Child(std::to_string(i)).c_str(), 0755), 0);
        std::ofstream(paths.back()) << std::string(i + 1, 'x');
    }
    constexpr std::uint64_t bound = 8 * many;

    std::size_t writes = 0;
    EXPECT_LE(Cost([&] {
                  writes = EventsDuring(statistics.Path(), "zel-many.stat", IN_MOVED_TO,
                                        [&] { Pass(paths); });
              }),
              bound); // every one launched and written, in one write
    EXPECT_EQ(writes, 1u);
    EXPECT_EQ(ReadVersion5(Read("zel-many")).size(), many);
    EXPECT_LE(Cost([&] { Pass(paths); }), bound);
    std::vector<Record> records;
    std::uint32_t running = 0;
    EXPECT_LE(Cost([&] { ASSERT_TRUE(Usage("zel-many", records, running)); }), bound);
    EXPECT_EQ(records.size(), many);
    EXPECT_EQ(running, many);
    EXPECT_LE(Cost([&] { Pass({}); }), bound); // every one ended and merged into its record
    records = ReadVersion5(Read("zel-many"));
    ASSERT_EQ(records.size(), many);
    for (std::size_t i = 0; i < many; i += many / 7) {
        EXPECT_EQ(records[i].runCount, 1u) << i;
        EXPECT_EQ(records[i].totalRunTime, 60 * second) << i;
        EXPECT_EQ(records[i].path, pathTracking ? paths[i] : "") << i;
        EXPECT_EQ(records[i].size, pathTracking ? 0 : i + 1) << i;
    }

    Pass(paths);
    EXPECT_LE(Cost([&] {
                  writes = EventsDuring(statistics.Path(), "zel-many.stat", IN_MOVED_TO,
                                        [&] { table.SerializeStatistics(); });
              }),
              bound);
    EXPECT_EQ(writes, 1u);
    EXPECT_EQ(ReadVersion5(Read("zel-many"))[many - 1].runCount, 2u);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ManyPathsOfOneNameTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "PathsTracked" : "ExecutablesOfManySizes";
                         });

// Paths of one tracked name that a user chose so that the fixed hash of their size (0, no file),
// version and path puts them all in one bucket of the table's look-up of the programs of that
// name once all 1,000 have joined it: the pass that launches and writes them all, a pass in which
// they run on and the one in which they end look at each entry and record a bounded number of
// times, walks of that bucket included. (The merge's look-up of records has a test of its own.)
TEST_F(ApplicationUsageTest, PathsOfOneFixedHashBucketCostEachPassAFewLooksPerProgram) {
    constexpr std::size_t many = 1000;
    ForgetEveryEntry();
    Track("+:zel-collide:", true);
    const Testing::TemporaryFolder programs;
    const std::string folder = programs.Path() + "/zel-collide-";
    char buffer[256];
    const auto pathOf = [&](std::uint64_t i) {
        return NumberedKey(folder, i, buffer, "/zel-collide");
    };
    std::vector<std::string> paths;
    for (const std::uint64_t i :
         CollidingKeys(many, BucketsAfterAdding(many), [&](std::uint64_t i) {
             return FixedFoldedHash(pathOf(i), FixedFoldedHash("", 0));
         }))
        paths.emplace_back(pathOf(i));
    constexpr std::uint64_t bound = 8 * many;

    EXPECT_LE(Cost([&] { Pass(paths); }), bound);
    EXPECT_LE(Cost([&] { Pass(paths); }), bound);
    EXPECT_LE(Cost([&] { Pass({}); }), bound);
    const std::vector<Record> records = ReadVersion5(Read("zel-collide"));
    ASSERT_EQ(records.size(), many);
    EXPECT_EQ(records[0].path, paths[0]);
    EXPECT_EQ(records[many - 1].path, paths[many - 1]);
    EXPECT_EQ(records[many - 1].runCount, 1u);
    EXPECT_EQ(records[many - 1].totalRunTime, 60 * second);
}

// With path tracking, paths that differ only in case are one program: two such entries are one
// launch, and a stored record whose path differs in case stands for them; of two records that
// stand for a program the first takes its usage.
TEST_F(ApplicationUsageTest, ARecordIsTheFirstOfItsPathIgnoringCase) {
    ForgetEveryEntry();
    Store("zel-case", Version5({{1, 10, 10, 10, 0, 0, "", "/other/zel-case"},
                                {5, 20, 20, 20, 0, 0, "", "/OPT/Zel/zel-case"},
                                {7, 30, 30, 30, 0, 0, "", "/opt/zel/zel-case"}}));
    Track("+:zel-case:", true);
    Pass({"/opt/zel/zel-case", "/Opt/ZEL/zel-case"});
    std::vector<Record> records = ReadVersion5(Read("zel-case"));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].runCount, 1u);
    EXPECT_EQ(records[1].runCount, 6u);
    EXPECT_EQ(records[1].lastStart, fakeNow.Microseconds());
    EXPECT_EQ(records[2].runCount, 7u);
    std::uint32_t running = 0;
    ASSERT_TRUE(Usage("zel-case", records, running));
    EXPECT_EQ(records.size(), 3u);
    EXPECT_EQ(running, 2u);
}

// Usage that cannot be written stays unsaved; when the entries of many ended programs of one name
// are forgotten with it, the name's file is tried once, not once for each.
TEST_F(ApplicationUsageTest, ForgottenEntriesOfOneNameAreWrittenOnce) {
    ForgetEveryEntry();
    Store("zel-stuck", Version5({{1, 1, 1, 1, 0, 0, "", ""}}));
    ASSERT_EQ(::mkdir(statistics.Child("zel-stuck.stattmp").c_str(), 0755), 0);
    Track("+:zel-stuck:", true);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < 100; ++i)
        paths.push_back("/opt/zel-stuck/" + std::to_string(i) + "/zel-stuck");
    Pass(paths);
    Pass({});
    table.SetMaxEndedEntries(0);
    const std::size_t opens =
        EventsDuring(statistics.Path(), "zel-stuck.stat", IN_OPEN, [&] { Pass({}); });
    table.SetMaxEndedEntries(ProcessTable::cMaxEndedEntries);
    EXPECT_EQ(table.GetProcessCount(), 0u);
    EXPECT_GE(opens, 1u);
    EXPECT_LE(opens, 4u);
}

TEST(ProcessTableBuild, TheAgentsHooksReplaceClockAndBudget) {
    EXPECT_FALSE(IsQueryToolProcessTableBuild());
    SetProcessTableClock([] { return Instant(42); });
    EXPECT_EQ(ProcessTableClock(), Instant(42));
    SetProcessTableClock(nullptr);
    EXPECT_GT(ProcessTableClock(), Instant(0));

    struct CountingBudget : CpuBudget {
        void Balance() override { ++calls; }
        int calls = 0;
    } budget;
    SetProcessTableCpuBudget(&budget);
    ProcessTable& table = ProcessTable::TheProcessTable();
    table.SetProcessLister([](const auto& found) {
        for (const char* path : {"/b/zel-budget-1", "/b/zel-budget-2"})
            found(Ref(path));
    });
    table.BeginLoop();
    table.SetProcessLister(nullptr);
    SetProcessTableCpuBudget(nullptr);
    EXPECT_GE(budget.calls, 2); // after every process added
}

} // namespace

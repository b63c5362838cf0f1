// Application usage in the query tools' build: stored launches are reported as the agent
// counted them, live run time and last-seen times are added, and no statistics file is ever
// written, converted or deleted.
#include "agent/main/ProcessStatFiles.h"
#include "agent/main/ProcessTableBuild.h"
#include "agent/main/tests/UsageTestSupport.h"

#include <dirent.h>

#include <map>

namespace {

using namespace UsageTest;

// Every name in the folder with its content and modification time.
std::map<std::string, std::pair<std::string, std::int64_t>> Snapshot(const std::string& folder) {
    std::map<std::string, std::pair<std::string, std::int64_t>> files;
    DIR* directory = opendir(folder.c_str());
    while (const dirent* entry = directory ? readdir(directory) : nullptr) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status {};
        ::stat((folder + "/" + name).c_str(), &status);
        files[name] = {Testing::ReadWholeFile(folder + "/" + name),
                       status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
    }
    if (directory) closedir(directory);
    return files;
}

class QueryToolApplicationUsageTest : public UsageFixture {};

TEST_F(QueryToolApplicationUsageTest, StoredLaunchesAreKeptAndNothingIsWritten) {
    ASSERT_TRUE(IsQueryToolProcessTableBuild());
    Store("zel-q", Version5({{7, 1000, 1234, 1300, 5000, 0, "", ""}}));
    std::string old;
    Put(old, 3, 4);
    old += std::string(36, '\1'); // a version-3 file, which the agent would convert
    Store("zel-old", old);
    Store("zel-untracked", Version5({{1, 1, 1, 1, 1, 0, "", ""}}));
    Store("zel-broken", "not a statistics file");
    const auto before = Snapshot(statistics.Path());

    const Instant start = Instant::Now();
    Track("+:zel-q:zel-new:zel-old:zel-broken:");
    Running({"/q/zel-q", "/q/zel-new"});
    table.BeginLoop();
    table.BeginLoop();
    Running({"/q/zel-new"});
    table.BeginLoop();                // zel-q ends: the agent would write it now
    Track("+:zel-q:zel-new:", true);  // path tracking on: the agent would write running programs
    Track("+:zel-q:zel-new:", false); // and off: the agent would rewrite every file
    table.SerializeStatistics();

    std::vector<Record> records;
    std::uint32_t running = 0;
    ASSERT_TRUE(Usage("zel-q", records, running));
    ASSERT_EQ(records.size(), 1u);
    const ProcessStatistics& live = table.GetProcessEntryByName(Ref("/q/zel-q"))->statistics;
    EXPECT_EQ(records[0].runCount, 7u);
    EXPECT_EQ(records[0].lastStart, 1234);
    EXPECT_EQ(records[0].firstSeen, 1000);
    EXPECT_EQ(records[0].lastSeen, live.lastSeen.Microseconds());
    EXPECT_GE(records[0].lastSeen, start.Microseconds());
    EXPECT_EQ(records[0].totalRunTime, 5000 + live.totalRunTime.Microseconds());
    EXPECT_EQ(running, 0u);

    // A program without a stored record is reported from the table alone.
    ASSERT_TRUE(Usage("zel-new", records, running));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].runCount, 1u);
    EXPECT_GE(records[0].lastStart, start.Microseconds());
    EXPECT_EQ(running, 1u);

    EXPECT_EQ(Snapshot(statistics.Path()), before);
}

TEST_F(QueryToolApplicationUsageTest, TheFolderWideUpkeepDoesNothing) {
    Store("zel-old", std::string(40, '\0'));
    Store("zel-broken", "x");
    const auto before = Snapshot(statistics.Path());
    TransformStatFiles(Folder());
    PurgePathData(Folder());
    DeleteStatFilesExcept(Folder(), [](const UStringRef<UTF8>&) { return false; });
    OwnedStatImage image(1);
    image.Image().version = 5;
    image.Image().count = 1;
    EXPECT_FALSE(WriteStatistics(Folder(), Ref("zel-new"), image.Image(), false));
    EXPECT_EQ(Snapshot(statistics.Path()), before);
}

TEST(QueryToolProcessTableBuild, UsesTheLocalClockAndAPlainBudget) {
    SetProcessTableClock([] { return Instant(42); });
    struct CountingBudget : CpuBudget {
        void Balance() override { ++calls; }
        int calls = 0;
    } budget;
    SetProcessTableCpuBudget(&budget);
    EXPECT_GE(ProcessTableClock(), Instant::Now() - TimeInterval::Minute());
    ProcessTableCpuBudget().Balance();
    EXPECT_EQ(budget.calls, 0);
    SetProcessTableClock(nullptr);
    SetProcessTableCpuBudget(nullptr);
}

} // namespace

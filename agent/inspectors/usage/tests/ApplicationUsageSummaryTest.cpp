// Application usage summaries end to end: relevance text over a process-table double that hands
// out images as the process table does (records, versions, paths, its errors), the listing of the
// "UsageData" folder, and the summaries of the real process table over statistics files it
// wrote itself, also when such a file is cut short or overwritten with noise.
#include "agent/eval/context/EvalProcessTable.h"
#include "agent/inspectors/usage/tests/AgentStateAnswers.h"
#include "agent/main/ProcessStatFiles.h"
#include "agent/main/ProcessTableBuild.h"
#include "agent/main/ProcessTableErrors.h"
#include "agent/main/tests/UsageTestSupport.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorProcessTableContext.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/contexts/ProcessStatImage.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using AgentStateTest::MessageOf;

// One record as the double hands it out.
struct StoredRecord {
    std::uint32_t runCount = 0;
    std::int64_t firstSeen = 0, lastStart = 0, lastSeen = 0, totalRunTime = 0;
    std::uint64_t size = 0;
    std::string version;
    std::optional<std::string> path;
};

// What the process-table double knows: records by application name (a name absent from the map
// has nothing), the number of processes running, and how often it was asked.
std::map<std::string, std::vector<StoredRecord>> known;
std::uint32_t runningNow = 0;
int usageCalls = 0;

bool FakeAppUsage(const UStringRef<UTF8>& name, ProcessStatImage*& image, std::uint32_t& count,
                  std::uint32_t& running, void* (*allocate)(unsigned)) {
    ++usageCalls;
    const std::string key = UTF8ToStd(name);
    if (key == "untracked") throw ausNameInspectorDefinedError();
    const auto found = known.find(key);
    if (found == known.end()) return false;
    const std::vector<StoredRecord>& records = found->second;
    const std::size_t bytes = ProcessStatImage::Bytes(records.size());
    void* memory = allocate(static_cast<unsigned>(bytes));
    std::memset(memory, 0, bytes);
    image = static_cast<ProcessStatImage*>(memory);
    image->version = 5;
    image->count = static_cast<std::uint32_t>(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const StoredRecord& r = records[i];
        ProcessEntryImage& out = image->Records()[i];
        out.runCount = r.runCount;
        out.firstSeen = r.firstSeen;
        out.lastStart = r.lastStart;
        out.lastSeen = r.lastSeen;
        out.totalRunTime = r.totalRunTime;
        out.size = r.size;
        std::memcpy(out.version, r.version.data(), std::min(r.version.size(), sizeof out.version));
        if (r.path) out.path = new AutoUString<UTF8>(MakeUString(StdToUTF8Ref(*r.path)));
    }
    count = image->count;
    running = runningNow;
    return true;
}

FileLocation global;
const FileLocation& Global() {
    return global;
}

class UsageContext : public InspectorContext,
                     public InspectorProcessTableContext,
                     public InspectorStorageContext {
public:
    UsageContext() {
        GetAppUsage = &FakeAppUsage;
        GetGlobalLocation = &Global;
    }
};

class ApplicationUsageSummaryAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        known.clear();
        runningNow = 0;
        usageCalls = 0;
        global = FileLocation(StdToUTF8Ref(folder.Path()));
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }
    void UsageData(const std::vector<std::string>& files) {
        std::filesystem::create_directories(folder.Child("UsageData"));
        for (const std::string& name : files)
            folder.WriteFile("UsageData/" + name, "");
    }

    Testing::ScopedLocale locale;
    Testing::ScopedEnvironment zone{"TZ", "UTC"};
    Testing::TemporaryFolder folder;
    UsageContext context;
};

constexpr std::int64_t second = 1000000;
constexpr std::int64_t t2023 = 1700000000 * second; // Tue, 14 Nov 2023 22:13:20 +0000

TEST_P(ApplicationUsageSummaryAnswers, TheSummaryOfANameIsAskedOfTheProcessTable) {
    EXPECT_EQ(Answer("exists application usage summary \"\""), "False");
    EXPECT_EQ(usageCalls, 0);
    // Whether a summary exists is what the table answers, as for every named value.
    EXPECT_EQ(Answer("exists application usage summary \"zel-nothing\""), "False");
    EXPECT_EQ(usageCalls, 1);
    known["zel-a"] = {{1, t2023, t2023, t2023, second, 0, "1.0", "/opt/a/zel-a"}};
    EXPECT_EQ(Answer("exists application usage summary \"zel-a\""), "True");
    EXPECT_EQ(Answer("name of application usage summary \"zel-a\""), "zel-a");
    EXPECT_EQ(MessageOf("name of application usage summary \"untracked\"", &context),
              "E: application usage summary <name> not configured for tracking");
    EXPECT_EQ(MessageOf("exists application usage summary \"untracked\"", &context),
              "E: application usage summary <name> not configured for tracking");
}

TEST_P(ApplicationUsageSummaryAnswers, ATrackedNameWithoutRecords) {
    known["zel-empty"] = {};
    const std::string summary = " of application usage summary \"zel-empty\"";
    EXPECT_EQ(Answer("total run count" + summary), "0");
    EXPECT_EQ(
        Answer("first start time" + summary + " - \"Thu, 01 Jan 1970 00:00:00 +0000\" as time"),
        Answer("9223372036854775807 * microsecond"));
    EXPECT_EQ(Answer("last start time" + summary), "Thu, 01 Jan 1970 00:00:00 +0000");
    EXPECT_EQ(Answer("last time seen" + summary), "Thu, 01 Jan 1970 00:00:00 +0000");
    EXPECT_EQ(Answer("total duration" + summary), Answer("0 * second"));
    EXPECT_EQ(Answer("running" + summary), "False");
    EXPECT_EQ(Answer("number of instances" + summary), "0");
}

TEST_P(ApplicationUsageSummaryAnswers, ThreeRecordsGiveTheExtremesAndTheSums) {
    known["zel-three"] = {
        {2, t2023 + 10 * second, t2023 + 50 * second, t2023 + 60 * second, 7 * second, 10, "", {}},
        {3, t2023, t2023 + 40 * second, t2023 + 90 * second, 5 * second, 20, "", {}},
        {4, t2023 + 20 * second, t2023 + 70 * second, t2023 + 80 * second, 1 * second, 30, "", {}},
    };
    const std::string summary = " of application usage summary \"zel-three\"";
    EXPECT_EQ(Answer("total run count" + summary), "9");
    EXPECT_EQ(Answer("first start time" + summary), "Tue, 14 Nov 2023 22:13:20 +0000");
    EXPECT_EQ(Answer("last start time" + summary), "Tue, 14 Nov 2023 22:14:30 +0000");
    EXPECT_EQ(Answer("last time seen" + summary), "Tue, 14 Nov 2023 22:14:50 +0000");
    EXPECT_EQ(Answer("total duration" + summary), Answer("13 * second"));
    EXPECT_EQ(Answer("running" + summary), "False");
    runningNow = 2;
    EXPECT_EQ(Answer("running" + summary), "True");
    EXPECT_EQ(Answer("total run counts of instances" + summary), "2; 3; 4");
    EXPECT_EQ(Answer("sizes of instances" + summary), "10; 20; 30");
    EXPECT_EQ(Answer("names of instances" + summary), "zel-three; zel-three; zel-three");
    EXPECT_EQ(Answer("first start times of instances" + summary),
              "Tue, 14 Nov 2023 22:13:30 +0000; Tue, 14 Nov 2023 22:13:20 +0000; "
              "Tue, 14 Nov 2023 22:13:40 +0000");
    EXPECT_EQ(Answer("(total duration of it = 5 * second) of instances" + summary),
              "False; True; False");
}

TEST_P(ApplicationUsageSummaryAnswers, RecordFieldsAtTheirLimits) {
    const std::string full = "1.2.3.4-abcdefghijklmnopqrstuvw"; // 31 bytes
    known["zel-limits"] = {
        {0xFFFFFFFF, 0, 0, 0, 0, 0, full + "X", "/opt/limits/zel-limits"},
        {1, 0, 0, 0, 0, 0, "", {}},
        {1, 0, 0, 0, 0, 0, "7.5", "/opt/\xc3\xa9/zel-limits"},
    };
    const std::string instances = " of instances of application usage summary \"zel-limits\"";
    EXPECT_EQ(Answer("total run counts" + instances), "4294967295; 1; 1");
    // 32-bit arithmetic, as stored.
    EXPECT_EQ(Answer("total run count of application usage summary \"zel-limits\""), "1");
    EXPECT_EQ(Answer("lengths of string versions" + instances), "32; 0; 3");
    EXPECT_EQ(Answer("string versions" + instances), full + "X; ; 7.5");
    EXPECT_EQ(Answer("(version of it = version \"7.5\") of instances whose (string version of it "
                     "= \"7.5\") of application usage summary \"zel-limits\""),
              "True");
    EXPECT_EQ(Answer("image paths" + instances),
              "/opt/limits/zel-limits; /opt/\xc3\xa9/zel-limits");
    EXPECT_EQ(Answer("(exists image path of it) of instances of application usage summary "
                     "\"zel-limits\""),
              "True; False; True");
}

TEST_P(ApplicationUsageSummaryAnswers, WithoutTheContextOrItsOperations) {
    EXPECT_EQ(MessageOf("name of application usage summary \"zel-a\"", nullptr),
              "E: No inspector context.");
    EXPECT_EQ(MessageOf("names of application usage summaries", nullptr),
              "E: No inspector context.");
    UsageContext partial;
    partial.GetAppUsage = nullptr;
    EXPECT_EQ(RelevanceAnswer("name of application usage summary \"zel-a\"", &partial),
              "evaluate: InspectorProcessTableContextError");
    partial.GetGlobalLocation = nullptr;
    EXPECT_EQ(RelevanceAnswer("names of application usage summaries", &partial),
              "evaluate: InspectorStorageContextError");
}

TEST_P(ApplicationUsageSummaryAnswers, TheListingNamesEveryFileTheTableReportsOn) {
    known["zel-a"] = {{1, 0, 0, 0, 0, 0, "", {}}};
    known["zel-b"] = {{2, 0, 0, 0, 0, 0, "", {}}};
    UsageData({"zel-a.stat", "untracked.stat", "zel-b.stat", "zel-unknown.stat", "zel-c.txt",
               "zel-a.STAT"});
    std::filesystem::create_directories(folder.Child("UsageData/zel-d.stat"));
    EXPECT_EQ(Answer("names of application usage summaries"), "zel-a; zel-b");
    EXPECT_EQ(Answer("total run counts of application usage summaries"), "1; 2");
    known.erase("zel-a");
    known.erase("zel-b");
    EXPECT_EQ(Answer("number of application usage summaries"), "0");
}

TEST_P(ApplicationUsageSummaryAnswers, NoUsageFolderNoSummaries) {
    known["zel-a"] = {{1, 0, 0, 0, 0, 0, "", {}}};
    EXPECT_EQ(Answer("number of application usage summaries"), "0");
    folder.WriteFile("UsageData", "a plain file");
    EXPECT_EQ(Answer("number of application usage summaries"), "0");
    std::filesystem::remove(folder.Child("UsageData"));
    ASSERT_EQ(::symlink(folder.Child("gone").c_str(), folder.Child("UsageData").c_str()), 0);
    EXPECT_EQ(Answer("number of application usage summaries"), "0");
    // A link to a folder is the folder.
    std::filesystem::remove(folder.Child("UsageData"));
    std::filesystem::create_directories(folder.Child("elsewhere"));
    folder.WriteFile("elsewhere/zel-a.stat", "");
    ASSERT_EQ(::symlink(folder.Child("elsewhere").c_str(), folder.Child("UsageData").c_str()), 0);
    EXPECT_EQ(Answer("names of application usage summaries"), "zel-a");
}

INSTANTIATE_TEST_SUITE_P(Locales, ApplicationUsageSummaryAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// ---- The real process table ----

// The agent's process table with summaries on for zel-sum and zel-pair, its statistics in the
// "UsageData" folder below a global folder of the test's own.
class RealTableSummaries : public UsageTest::UsageFixture {
protected:
    RealTableSummaries() {
        now = Instant(t2023);
        SetProcessTableClock([] { return now; });
        std::filesystem::create_directories(usageData);
        global = FileLocation(StdToUTF8Ref(globalFolder.Path()));
        EvalProcessTable::Registered()->FillContext(context);
        Setting("EnableAppUsageSummary", "1");
        Setting("EnableAppUsageSummaryPath", "1");
        Setting("EnableAppUsageSummaryApps", "+:zel-sum:zel-pair:zel-stored:");
        table.RefreshConfigurationStatistics(FileLocation(StdToUTF8Ref(usageData)));
    }
    ~RealTableSummaries() override { SetProcessTableClock(nullptr); }

    void Pass(std::vector<std::string> running) {
        now += TimeInterval(60 * second);
        Running(std::move(running));
        table.BeginLoop();
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    static Instant now;
    Testing::ScopedEnvironment zone{"TZ", "UTC"};
    Testing::TemporaryFolder globalFolder;
    const std::string usageData = globalFolder.Child("UsageData");
    UsageContext context;
};

Instant RealTableSummaries::now;

TEST_F(RealTableSummaries, TheTablesOwnFilesAndLiveProgramsAreSummed) {
    Pass({"/opt/one/zel-sum", "/opt/two/zel-sum", "/opt/p/zel-pair"});
    Pass({"/opt/one/zel-sum", "/opt/p/zel-pair"});
    Pass({"/opt/one/zel-sum"});
    EXPECT_TRUE(std::filesystem::exists(usageData + "/zel-sum.stat"));
    EXPECT_EQ(Answer("names of application usage summaries"), "zel-pair; zel-sum");
    EXPECT_EQ(Answer("total run count of application usage summary \"zel-sum\""), "2");
    EXPECT_EQ(Answer("running of application usage summary \"zel-sum\""), "True");
    EXPECT_EQ(Answer("running of application usage summary \"zel-pair\""), "False");
    EXPECT_EQ(Answer("image paths of instances of application usage summary \"zel-sum\""),
              "/opt/one/zel-sum; /opt/two/zel-sum");
    EXPECT_EQ(Answer("total duration of application usage summary \"zel-pair\""),
              Answer("60 * second"));
    EXPECT_EQ(MessageOf("name of application usage summary \"zel-other\"", &context),
              "E: application usage summary <name> not configured for tracking");
    Setting("EnableAppUsageSummary", "0");
    table.RefreshConfigurationStatistics(FileLocation(StdToUTF8Ref(usageData)));
    EXPECT_EQ(MessageOf("name of application usage summary \"zel-sum\"", &context),
              "E: application usage summary inspector is disabled");
    // The listing passes over what the table refuses.
    EXPECT_EQ(Answer("number of application usage summaries"), "0");
}

// A statistics file of the table's writer, cut at every length and overwritten with noise: the
// summary has no value or fails with the table's error, and the listing still answers.
TEST_F(RealTableSummaries, DamagedStatisticsFilesGiveNoValueOrTheTablesError) {
    OwnedStatImage stored(2);
    for (std::uint32_t i = 0; i < 2; ++i) {
        ProcessEntryImage& record = stored.Image().Records()[i];
        record.runCount = 3 + i;
        record.firstSeen = record.lastStart = record.lastSeen = t2023;
        record.size = 4096;
        std::memcpy(record.version, "2.1", 3);
        record.path = new AutoUString<UTF8>(
            MakeUString(StdToUTF8Ref(i == 0 ? "/opt/s/zel-stored" : "/opt/t/zel-stored")));
    }
    stored.Image().version = 5;
    stored.Image().count = 2;
    ASSERT_TRUE(WriteStatistics(FileLocation(StdToUTF8Ref(usageData)), U8("zel-stored"),
                                stored.Image(), true));
    const std::string file = usageData + "/zel-stored.stat";
    const std::string whole = Testing::ReadWholeFile(file);
    ASSERT_GT(whole.size(), 100u);
    const std::string question = "(total run count of it, image paths of instances of it) of "
                                 "application usage summary \"zel-stored\"";
    const std::string sound = Answer(question);
    EXPECT_EQ(sound, "7, /opt/s/zel-stored; 7, /opt/t/zel-stored");
    // A cut file holds no whole set of records: no value or the table's error. Noise may leave a
    // readable file of other figures, which answers with them.
    const auto check = [&](const std::string& content, const std::string& what, bool cut) {
        { std::ofstream(file, std::ios::binary | std::ios::trunc) << content; }
        const std::string answer = Answer(question);
        const bool none = answer == "<none>" || answer.rfind("evaluate: ", 0) == 0;
        EXPECT_TRUE(none || (!cut && !answer.empty() && std::isdigit(answer[0])))
            << what << ": " << answer;
        const std::string listed = Answer("names of application usage summaries");
        EXPECT_TRUE(listed == "zel-stored" || listed == "<none>") << what << ": " << listed;
    };
    for (std::size_t length = 0; length < whole.size(); ++length)
        check(whole.substr(0, length), "cut at " + std::to_string(length), true);
    std::mt19937 random(102);
    for (int round = 0; round < 300; ++round) {
        std::string noisy = whole;
        const std::size_t from = random() % noisy.size();
        const std::size_t length = 1 + random() % 16;
        for (std::size_t i = from; i < noisy.size() && i < from + length; ++i)
            noisy[i] = static_cast<char>(random());
        check(noisy, "noise round " + std::to_string(round), false);
    }
}

} // namespace

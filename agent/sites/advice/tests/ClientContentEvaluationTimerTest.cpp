// The content evaluation timer and its usage profile, with the settings, the clocks and the logs
// of the test: the ranking of the slowest phases, when and what the profile file is written,
// cycles and their numbered files, the default file, and failures that must not escape a timer.
#include "agent/sites/advice/ClientContentEvaluationTimer.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeZone.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Testing;

FileLocation LocationOf(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

std::string ReadProfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FakeTimerServices : public EvaluationTimerServices {
public:
    std::uint32_t TrackingCount() override { return count; }
    std::uint32_t TrackingCycleSeconds() override { return cycleSeconds; }
    std::uint32_t TrackingMaxFiles() override { return maxFiles; }
    FileLocation TrackingFile() override { return file; }
    bool EvalLog() override { return evalLog; }
    void StoreTrackingFile(const FileLocation& location) override {
        stored = UTF8ToStd(location.PathRef());
    }
    FileLocation StorageFolder() override { return storage; }
    Instant Now() override { return now; }
    TimeMark Mark() override { return TimeMark(mark); }
    void AgentLog(std::string_view text) override { agentLog.emplace_back(text); }
    void DebugMessage(std::string_view label, std::string_view text) override {
        debugLog.push_back(std::string(label) + " " + std::string(text));
    }

    std::uint32_t count = 10;
    std::uint32_t cycleSeconds = 0;
    std::uint32_t maxFiles = 10;
    FileLocation file;
    bool evalLog = false;
    std::string stored;
    FileLocation storage;
    Instant now = Instant(1000LL * 1000000);
    std::int64_t mark = 0;
    std::vector<std::string> agentLog;
    std::vector<std::string> debugLog;
};

class EvaluationTimer : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        RefreshTimeZoneInfo();
        services.storage = LocationOf(folder.Path());
        ClientContentEvaluationTimer::ResetTracking();
        EvaluationTimerServices::Install(&services);
    }
    void TearDown() override {
        EvaluationTimerServices::Install(nullptr);
        ClientContentEvaluationTimer::ResetTracking();
        RefreshTimeZoneInfo();
    }

    // One phase of `milliseconds` about `label`, ended at the wall clock's `now`.
    void Sample(std::int64_t milliseconds, const std::string& label) {
        ClientContentEvaluationTimer timer("Analysis Relevance", label);
        services.mark += milliseconds * 1000;
    }
    std::vector<std::pair<std::int64_t, std::string>> Ranked() {
        std::uint32_t count = 0;
        const TrackingLogEntry* entries = ClientContentEvaluationTimer::GetLog(count);
        std::vector<std::pair<std::int64_t, std::string>> ranked;
        for (std::uint32_t i = 0; entries != nullptr && i < count; ++i)
            ranked.emplace_back(entries[i].elapsed.Microseconds() / 1000000,
                                entries[i].description);
        return ranked;
    }
    std::vector<std::string> EntryLines(const std::string& path) {
        std::string text = ReadProfile(path);
        std::vector<std::string> lines;
        const std::size_t body = text.find("\n\n");
        if (body == std::string::npos) return lines;
        std::istringstream in(text.substr(body + 2));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    ScopedEnvironment zone{"TZ", "UTC"};
    ScopedLocale locale;
    TemporaryFolder folder;
    FakeTimerServices services;
};

using Ranking = std::vector<std::pair<std::int64_t, std::string>>;

// The slowest three of 5, 7, 6 and 6 seconds, the later 6 after the earlier one; the file is
// written whenever the ranking changes, and not for the first sample of a list not yet full.
TEST_P(EvaluationTimer, TheSlowestPhasesAreRankedAndWrittenWhenTheRankingChanges) {
    services.count = 3;
    const std::string profile = folder.Child("profile.txt");
    services.file = LocationOf(profile);

    Sample(5000, "a");
    EXPECT_EQ(Ranked(), (Ranking{{5, "a:Analysis Relevance"}}));
    EXPECT_FALSE(std::filesystem::exists(profile));
    Sample(7000, "b");
    EXPECT_EQ(EntryLines(profile).size(), 2u);
    Sample(6000, "c");
    EXPECT_EQ(EntryLines(profile).size(), 3u);
    Sample(6000, "d");
    const Ranking top{
        {7, "b:Analysis Relevance"}, {6, "c:Analysis Relevance"}, {6, "d:Analysis Relevance"}};
    EXPECT_EQ(Ranked(), top);
    EXPECT_EQ(EntryLines(profile),
              (std::vector<std::string>{"0000) 7.000: b:Analysis Relevance\r",
                                        "0001) 6.000: c:Analysis Relevance\r",
                                        "0002) 6.000: d:Analysis Relevance\r"}));
    std::filesystem::remove(profile);
    Sample(6000, "e"); // not listed: no write
    EXPECT_EQ(Ranked(), top);
    EXPECT_FALSE(std::filesystem::exists(profile));
}

TEST_P(EvaluationTimer, TheProfileFileHasItsHeaderAndEntryLines) {
    services.count = 2;
    const std::string profile = folder.Child("deep/er/profile.txt");
    services.file = LocationOf(profile);
    {
        ClientContentEvaluationTimer timer("Analysis Relevance", "L");
        services.mark += 1500000;
        services.now += TimeInterval(65LL * 1000000);
    }
    Sample(250, "M"); // second entry: the list is full, the file written
    EXPECT_EQ(ReadProfile(profile), "Start:Thu, 01 Jan 1970 00:16:40 +0000\n"
                                    "Elapsed Time:00:01:05\n"
                                    "Tracking: Top 2\n"
                                    "Samples:2\n"
                                    "Elapsed Evaluation Time:00:00:01\n"
                                    "\n"
                                    "0000) 1.500: L:Analysis Relevance\r\n"
                                    "0001) 0.250: M:Analysis Relevance\r\n");
    // Hours keep growing past two digits.
    services.now += TimeInterval(100LL * 3600 * 1000000);
    Sample(2000, "N");
    EXPECT_NE(ReadProfile(profile).find("Elapsed Time:100:01:05\n"), std::string::npos);
}

// Tracking off: no list, no file; evaluation logging follows its own setting.
TEST_P(EvaluationTimer, WithoutTrackingThereIsNoListButEvaluationLoggingStillWorks) {
    services.count = 0;
    services.evalLog = true;
    services.file = LocationOf(folder.Child("profile.txt"));
    Sample(5000, "a");
    std::uint32_t count = 77;
    EXPECT_EQ(ClientContentEvaluationTimer::GetLog(count), nullptr);
    EXPECT_EQ(count, 77u);
    EXPECT_FALSE(std::filesystem::exists(folder.Child("profile.txt")));
    EXPECT_EQ(services.debugLog, std::vector<std::string>{"EvalLog a:Analysis Relevance"});
}

TEST_P(EvaluationTimer, EvaluationLoggingIsOffUnlessItsSettingIsOn) {
    Sample(5, "a");
    EXPECT_TRUE(services.debugLog.empty());
}

TEST_P(EvaluationTimer, ARelativeTrackingFileBecomesTheDefaultInTheStorageFolder) {
    services.count = 1;
    services.file = LocationOf("usage.txt");
    Sample(1000, "a");
    const std::string expected = folder.Child("usageprofiler.txt");
    EXPECT_EQ(services.stored, expected);
    EXPECT_EQ(services.agentLog,
              std::vector<std::string>{"Invalid Path for _ZELClient_Resource_TrackingFile "
                                       "setting. The default path is set: " +
                                       expected});
    EXPECT_EQ(EntryLines(expected),
              std::vector<std::string>{"0000) 1.000: a:Analysis Relevance\r"});
}

// A run continues after the numbered files of earlier runs, and keeps only the newest of them.
TEST_P(EvaluationTimer, CyclesContinueEarlierFilesAndDropTheOldest) {
    services.count = 1;
    services.cycleSeconds = 60;
    services.maxFiles = 2;
    services.file = LocationOf(folder.Child("u.txt"));
    for (const char* name : {"u.txt.0001.log", "u.txt.0002.log", "u.txt.0003.log"})
        folder.WriteFile(name, "earlier");
    folder.WriteFile("u.txt.0005.log", "after a gap: not part of the series");
    Sample(1000, "a");
    EXPECT_TRUE(std::filesystem::exists(folder.Child("u.txt.0004.log")));
    EXPECT_FALSE(std::filesystem::exists(folder.Child("u.txt.0002.log")));
    EXPECT_EQ(ReadProfile(folder.Child("u.txt.0001.log")), "earlier");
    EXPECT_EQ(ReadProfile(folder.Child("u.txt.0003.log")), "earlier");
    EXPECT_FALSE(std::filesystem::exists(folder.Child("u.txt")));
}

// The first timer end past the cycle length writes the ending cycle's final state, then the
// sample opens the next cycle and its file; a clock set back ends a cycle too.
TEST_P(EvaluationTimer, ACycleEndsAtTheFirstSampleAfterItsLength) {
    services.count = 1;
    services.cycleSeconds = 60;
    services.file = LocationOf(folder.Child("u.txt"));
    Sample(3000, "first");
    services.now += TimeInterval(59LL * 1000000);
    Sample(1000, "still first cycle");
    EXPECT_FALSE(std::filesystem::exists(folder.Child("u.txt.0002.log")));
    services.now += TimeInterval(1LL * 1000000);
    Sample(1000, "second");
    EXPECT_EQ(EntryLines(folder.Child("u.txt.0001.log")),
              std::vector<std::string>{"0000) 3.000: first:Analysis Relevance\r"});
    EXPECT_NE(ReadProfile(folder.Child("u.txt.0001.log")).find("Samples:2\n"), std::string::npos);
    EXPECT_EQ(EntryLines(folder.Child("u.txt.0002.log")),
              std::vector<std::string>{"0000) 1.000: second:Analysis Relevance\r"});
    EXPECT_EQ(Ranked(), (Ranking{{1, "second:Analysis Relevance"}}));

    services.now -= TimeInterval(3600LL * 1000000);
    Sample(500, "third");
    EXPECT_EQ(EntryLines(folder.Child("u.txt.0003.log")),
              std::vector<std::string>{"0000) 0.500: third:Analysis Relevance\r"});
}

// Without cycling, a clock set back before the cycle's start writes nothing.
TEST_P(EvaluationTimer, AClockSetBackWritesNoProfile) {
    services.count = 1;
    const std::string profile = folder.Child("profile.txt");
    services.file = LocationOf(profile);
    services.now -= TimeInterval(10LL * 1000000);
    {
        ClientContentEvaluationTimer timer("Phase", "early");
        services.now = Instant(1LL * 1000000);
    }
    EXPECT_EQ(Ranked().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(profile));
}

// A profile that cannot be written costs neither the evaluation nor the sample.
TEST_P(EvaluationTimer, AProfileThatCannotBeWrittenEscapesNoTimer) {
    services.count = 1;
    folder.WriteFile("plain", "a file, not a folder");
    services.file = LocationOf(folder.Child("plain/profile.txt"));
    EXPECT_NO_THROW(Sample(1000, "a"));
    EXPECT_EQ(Ranked(), (Ranking{{1, "a:Analysis Relevance"}}));
    EXPECT_FALSE(services.debugLog.empty());
}

TEST_P(EvaluationTimer, LongDescriptionsAreCutWithoutSplittingACharacter) {
    const std::string e = "\xC3\xA9";
    // The two bytes end exactly at the limit: they stay.
    const std::string fits =
        FormatEvaluationDescription(nullptr, "P", std::string(1022, 'x') + e + "tail", 0);
    EXPECT_EQ(fits.size(), 1024u);
    EXPECT_TRUE(fits.ends_with(e));
    // The character would straddle the limit: it goes whole.
    const std::string cut =
        FormatEvaluationDescription(nullptr, "P", std::string(1023, 'x') + e + "tail", 0);
    EXPECT_EQ(cut, std::string(1023, 'x'));
    EXPECT_EQ(FormatEvaluationDescription(nullptr, "P", "L", 7), "L:P");
    EXPECT_EQ(FormatEvaluationDescription(nullptr, "P", "", 7), "");
}

// A second process reading the profile while it is rewritten sees a whole profile every time.
TEST_P(EvaluationTimer, AReaderNeverSeesAPartlyWrittenProfile) {
    services.count = 50;
    const std::string profile = folder.Child("profile.txt");
    services.file = LocationOf(profile);
    for (int i = 0; i < 50; ++i)
        Sample(1000, "seed");
    ASSERT_TRUE(std::filesystem::exists(profile));

    const pid_t reader = ::fork();
    ASSERT_NE(reader, -1);
    if (reader == 0) {
        int bad = 0;
        for (int i = 0; i < 2000; ++i) {
            const std::string seen = ReadProfile(profile);
            const bool whole = seen.starts_with("Start:") && seen.ends_with("\r\n") &&
                               std::count(seen.begin(), seen.end(), '\r') == 50;
            if (!whole) ++bad;
        }
        ::_exit(bad == 0 ? 0 : 1);
    }
    for (int i = 0; i < 400; ++i)
        Sample(1000 + i, "slower " + std::to_string(i));
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the reader saw a partly written profile";
}

INSTANTIATE_TEST_SUITE_P(Locales, EvaluationTimer, testing::Values("C", "C.UTF-8"));

} // namespace

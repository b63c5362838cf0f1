// Tests of the question-result merges: report sequence numbers from old and new results, the
// result lines a report carries, and the purge of results whose definitions were revised.
#include "agent/reports/ReportFile.h"

#include "agent/reports/ResultLines.h"
#include "agent/reports/tests/ReportDoubles.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

using ReportTest::Location;
using ReportTest::ReadAll;

struct PropertyState {
    std::uint32_t sequence = 0;
    bool statistical = false;
    bool timed = false;
    bool sawTimed = false;
};

class FakePropertyList : public ReportedPropertyList {
public:
    std::uint32_t GetReportSequence(std::uint64_t id) const override {
        const auto found = properties.find(id);
        return found == properties.end() ? 0 : found->second.sequence;
    }
    void SetReportSequence(std::uint64_t id, std::uint32_t sequence) override {
        if (auto found = properties.find(id); found != properties.end())
            found->second.sequence = sequence;
    }
    bool IsStatisticalProperty(std::uint64_t id) const override {
        const auto found = properties.find(id);
        return found != properties.end() && found->second.statistical;
    }
    bool IsTimedValue(std::uint64_t id) const override {
        const auto found = properties.find(id);
        return found != properties.end() && found->second.timed;
    }
    void SetSawTimedValue(std::uint64_t id) override {
        if (auto found = properties.find(id); found != properties.end())
            found->second.sawTimed = true;
    }
    std::map<std::uint64_t, PropertyState> properties;
};

// Properties 1..9, each with sequence 3.
FakePropertyList ListOfNine() {
    FakePropertyList list;
    for (std::uint64_t id = 1; id <= 9; ++id)
        list.properties[id].sequence = 3;
    return list;
}

std::string Sequences(const FakePropertyList& list) {
    std::string text;
    for (const auto& [id, state] : list.properties)
        text += std::to_string(id) + "=" + std::to_string(state.sequence) + " ";
    return text;
}

class QuestionResultsTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(locale_.Use(GetParam())) << GetParam(); }

    FileLocation Write(const std::string& name, const std::string& content) {
        return Location(folder.folder.WriteFile(name, content));
    }
    // A report of range [start, end] whose results section body is the differences of
    // `results`.
    std::string Differences(std::uint32_t start, std::uint32_t end, bool version14,
                            const std::string& results, FakePropertyList& list) {
        const std::size_t headerEnd = [&] {
            ReportFile report(folder.epoch, start, end, Instant(0), version14, {}, nullptr);
            report.AddFileHeader();
            report.ReportClose();
            return ReadAll(folder.WorkFilePath()).size();
        }();
        ReportFile report(folder.epoch, start, end, Instant(0), version14, {}, nullptr);
        report.AddFileHeader();
        report.AddQuestionResultsDifferences(Write("results", results), list);
        report.ReportClose();
        return ReadAll(folder.WorkFilePath()).substr(headerEnd);
    }

    ReportTest::ReportFolder folder;

private:
    Testing::ScopedLocale locale_;
};

TEST_P(QuestionResultsTest, SequenceNumbersOfNewAndChangedProperties) {
    struct Case {
        const char* name;
        std::string newResults;
        std::string oldResults;
        std::string expected; // after the update with range end 8
    };
    const std::vector<Case> cases = {
        {"empty old file: all new", "1: a\r\n2: b\r\n2: c\r\n5e: x\r\n", "",
         "1=8 2=8 3=3 4=3 5=8 6=3 7=3 8=3 9=3 "},
        {"identical lines keep the number", "1: a\r\n2: b\r\n2: c\r\n", "1: a\r\n2: b\r\n2: c\r\n",
         "1=3 2=3 3=3 4=3 5=3 6=3 7=3 8=3 9=3 "},
        {"one extra new line", "1: a\r\n2: b\r\n2: c\r\n3: d\r\n", "1: a\r\n2: b\r\n3: d\r\n",
         "1=3 2=8 3=3 4=3 5=3 6=3 7=3 8=3 9=3 "},
        {"one extra old line", "1: a\r\n2: b\r\n3: d\r\n", "1: a\r\n2: b\r\n2: c\r\n3: d\r\n",
         "1=3 2=8 3=3 4=3 5=3 6=3 7=3 8=3 9=3 "},
        {"extra old line at the end", "2: b\r\n", "2: b\r\n2: c\r\n",
         "1=3 2=8 3=3 4=3 5=3 6=3 7=3 8=3 9=3 "},
        {"extra new line at the end", "2: b\r\n2: c\r\n", "2: b\r\n",
         "1=3 2=8 3=3 4=3 5=3 6=3 7=3 8=3 9=3 "},
        {"changed value, dropped and added properties", "1: a\r\n3: z\r\n4: new\r\n",
         "1: a\r\n2: gone\r\n3: y\r\n", "1=3 2=3 3=8 4=8 5=3 6=3 7=3 8=3 9=3 "},
        {"unknown ids change nothing", "77: a\r\n", "", "1=3 2=3 3=3 4=3 5=3 6=3 7=3 8=3 9=3 "},
    };
    for (const Case& c : cases) {
        FakePropertyList list = ListOfNine();
        ReportFile report(folder.epoch, 4, 8, Instant(0), true, {}, nullptr);
        report.UpdatePropertyReportSequenceNumbers(list, Write("new", c.newResults),
                                                   Write("old", c.oldResults));
        EXPECT_EQ(Sequences(list), c.expected) << c.name;
    }
}

// Before the first report of a list there are no results sent last: every property of the new
// results is new, as with an empty old file, and the report is built.
TEST_P(QuestionResultsTest, NoOldResultsFileMakesEveryPropertyNew) {
    FakePropertyList list = ListOfNine();
    ReportFile report(folder.epoch, 4, 8, Instant(0), true, {}, nullptr);
    const FileLocation never = Write("old", "");
    std::remove(reinterpret_cast<const char*>(never.LibPath().begin()));
    report.UpdatePropertyReportSequenceNumbers(list, Write("new", "1: a\r\n5e: x\r\n"), never);
    EXPECT_EQ(Sequences(list), "1=8 2=3 3=3 4=3 5=8 6=3 7=3 8=3 9=3 ");
}

TEST_P(QuestionResultsTest, TimedInspectorTypeIsSeenOnlyForPropertiesInBothFiles) {
    FakePropertyList list = ListOfNine();
    ReportFile report(folder.epoch, 4, 8, Instant(0), true, {}, nullptr);
    report.UpdatePropertyReportSequenceNumbers(
        list,
        Write("new", "1i: timed(integer)\r\n1: 5\r\n2i: timed(x)\r\n2: 6\r\n3i: integer\r\n"
                     "4i: timed(y)\r\n"),
        Write("old", "1i: timed(integer)\r\n1: 5\r\n2i: timed(x)\r\n2: 7\r\n3i: integer\r\n"));
    EXPECT_TRUE(list.properties[1].sawTimed) << "unchanged";
    EXPECT_TRUE(list.properties[2].sawTimed) << "changed";
    EXPECT_FALSE(list.properties[3].sawTimed);
    EXPECT_FALSE(list.properties[4].sawTimed) << "only in the new file";
    EXPECT_EQ(list.properties[1].sequence, 3u);
    EXPECT_EQ(list.properties[2].sequence, 8u);
    EXPECT_EQ(list.properties[4].sequence, 8u);
}

TEST_P(QuestionResultsTest, DifferencesCarryTheRangeAndUnchangedMarkers) {
    const std::string results = "1: a\r\n2: b\r\n2: c\r\n2: d\r\n3: e\r\n4: f\r\n5: g\r\n";
    struct Case {
        const char* name;
        std::uint32_t start;
        bool version14;
        std::string expected;
    };
    // 1: sent (seq 3), statistical; 2: sent, statistical, three lines; 3: new (seq 6);
    // 4: above the range (seq 12); 5: sent, statistical but timed.
    const std::vector<Case> cases = {
        {"version 1.4", 5, true, "1u: \r\n2u: \r\n3: e\r\n4: f\r\n"},
        {"version 1.3: no u", 5, false, "3: e\r\n4: f\r\n"},
        {"full report: every line", 0, true, results},
    };
    for (const Case& c : cases) {
        FakePropertyList list;
        list.properties[1] = {3, true, false, false};
        list.properties[2] = {3, true, false, false};
        list.properties[3] = {6, false, false, false};
        list.properties[4] = {12, false, false, false};
        list.properties[5] = {3, true, true, false};
        EXPECT_EQ(Differences(c.start, 8, c.version14, results, list), c.expected) << c.name;
        EXPECT_EQ(list.properties[4].sequence, 8u) << c.name << ": lowered to the range end";
        EXPECT_EQ(list.properties[3].sequence, 6u) << c.name;
    }
}

TEST_P(QuestionResultsTest, ALineLongerThanTheBufferIsCutAndContinued) {
    const std::string longValue(5000, 'v');
    const std::string results = "1: a\r\n2: " + longValue + "\r\n3: c\r\n";
    FakePropertyList list;
    list.properties[1] = {3, false, false, false};
    list.properties[2] = {6, false, false, false};
    list.properties[3] = {3, false, false, false};
    EXPECT_EQ(Differences(5, 8, true, results, list), "2: " + longValue + "\r\n");
    // A sent property's long line is left out whole, pieces included.
    list.properties[2].sequence = 3;
    list.properties[3].sequence = 6;
    EXPECT_EQ(Differences(5, 8, true, results, list), "3: c\r\n");
}

TEST_P(QuestionResultsTest, AChangeInTheTailOfALongLineChangesTheProperty) {
    const std::string head = "2: " + std::string(4000, 'v');
    FakePropertyList list = ListOfNine();
    ReportFile report(folder.epoch, 4, 8, Instant(0), true, {}, nullptr);
    report.UpdatePropertyReportSequenceNumbers(list,
                                               Write("new", "1: a\r\n" + head + "new\r\n3: c\r\n"),
                                               Write("old", "1: a\r\n" + head + "old\r\n3: c\r\n"));
    EXPECT_EQ(Sequences(list), "1=3 2=8 3=3 4=3 5=3 6=3 7=3 8=3 9=3 ");
}

// The results file's inode tells whether it was rewritten.
ino_t Inode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_P(QuestionResultsTest, PurgeDropsEveryLineOfRevisedPropertiesOnly) {
    const std::string longDefinition = "c3:" + std::string(400, 'd');
    const FileLocation newDefinitions =
        Write("new.def", "c1: int\r\nc2: string\r\n" + longDefinition + "X\r\nc5: x\r\n");
    const FileLocation oldDefinitions =
        Write("old.def", "c1: int\r\nc2: integer\r\n" + longDefinition + "Y\r\nc4: y\r\n");
    const std::string longResult = "1: " + std::string(5000, 'r') + "\r\n";
    const std::string resultsPath = folder.folder.WriteFile(
        "results", longResult + "2: a\r\n2i: string\r\n2e: bad\r\n3: b\r\n4: c\r\n5: d\r\n");
    ReportFile::PurgeRevisedQuestionResults(newDefinitions, oldDefinitions, Location(resultsPath),
                                            Location(folder.folder.Child("results.tmp")));
    EXPECT_EQ(ReadAll(resultsPath), longResult + "4: c\r\n5: d\r\n");
}

TEST_P(QuestionResultsTest, EqualDefinitionsLeaveTheResultsFileUnwritten) {
    const std::string definitions = "c1: int\r\nc2: " + std::string(1000, 's') + "\r\n";
    const std::string resultsPath = folder.folder.WriteFile("results", "1: a\r\n2: b\r\n");
    const ino_t before = Inode(resultsPath);
    ReportFile::PurgeRevisedQuestionResults(Write("new.def", definitions),
                                            Write("old.def", definitions), Location(resultsPath),
                                            Location(folder.folder.Child("results.tmp")));
    EXPECT_EQ(Inode(resultsPath), before);
    EXPECT_EQ(ReadAll(resultsPath), "1: a\r\n2: b\r\n");
    struct stat info {};
    EXPECT_NE(::stat(folder.folder.Child("results.tmp").c_str(), &info), 0);
}

TEST_P(QuestionResultsTest, PurgeOfMalformedFilesFailsAndKeepsTheResults) {
    struct Case {
        const char* name;
        std::string newDefinitions;
        std::string results;
    };
    const std::vector<Case> cases = {
        {"a definition line read as nothing", std::string("c1: int\r\n\0c2\r\n", 14), "1: a\r\n"},
        {"a result line without id", "c1: long\r\n", "1: a\r\nxyz: b\r\n"},
    };
    for (const Case& c : cases) {
        const std::string resultsPath = folder.folder.WriteFile("results", c.results);
        EXPECT_THROW(ReportFile::PurgeRevisedQuestionResults(
                         Write("new.def", c.newDefinitions), Write("old.def", "c1: int\r\nc2\r\n"),
                         Location(resultsPath), Location(folder.folder.Child("results.tmp"))),
                     MalformedQuestionFile)
            << c.name;
        EXPECT_EQ(ReadAll(resultsPath), c.results) << c.name;
    }
    // No results file: nothing to do, whatever the definitions.
    EXPECT_NO_THROW(ReportFile::PurgeRevisedQuestionResults(
        Write("new.def", "c1: a\r\n"), Write("old.def", "c1: b\r\n"),
        Location(folder.folder.Child("none")), Location(folder.folder.Child("results.tmp"))));
}

// A second process reads the results file while purges replace it: every read sees either the
// whole old file or the whole purged one.
TEST_P(QuestionResultsTest, AReaderSeesTheOldOrTheNewResultsWhileAPurgeReplacesThem) {
    const std::string oldResults = "1: " + std::string(20000, 'a') + "\r\n2: b\r\n";
    const std::string newResults = "2: b\r\n";
    const FileLocation newDefinitions = Write("new.def", "c1: int\r\nc2: int\r\n");
    const FileLocation oldDefinitions = Write("old.def", "c1: string\r\nc2: int\r\n");
    const std::string resultsPath = folder.folder.WriteFile("results", oldResults);
    const std::string donePath = folder.folder.Child("done");
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        int torn = 0;
        struct stat info {};
        while (::stat(donePath.c_str(), &info) != 0) {
            const std::string seen = ReadAll(resultsPath);
            if (seen != oldResults && seen != newResults) ++torn;
        }
        ::_exit(torn == 0 ? 0 : 1);
    }
    for (int round = 0; round < 200; ++round) {
        const std::string staged = folder.folder.WriteFile("staged", oldResults);
        ASSERT_EQ(::rename(staged.c_str(), resultsPath.c_str()), 0);
        ReportFile::PurgeRevisedQuestionResults(newDefinitions, oldDefinitions,
                                                Location(resultsPath),
                                                Location(folder.folder.Child("results.tmp")));
        ASSERT_EQ(ReadAll(resultsPath), newResults);
    }
    folder.folder.WriteFile("done", "");
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a torn read";
}

INSTANTIATE_TEST_SUITE_P(Locales, QuestionResultsTest, testing::Values("C", "C.UTF-8"));

TEST(ResultLinesTest, LineFunctions) {
    EXPECT_EQ(GetID("123: x"), 123u);
    EXPECT_EQ(GetID("x1"), 0u);
    EXPECT_EQ(GetID(""), 0u);
    EXPECT_EQ(GetID("18446744073709551617"), 1u) << "wraps modulo 2^64";
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    EXPECT_EQ(CompareToColon("12i: x", "13: y", a, b), -1);
    EXPECT_EQ(a, 12u);
    EXPECT_EQ(b, 13u);
    EXPECT_EQ(CompareToColon("13e: x", "13: y", a, b), 0);
    EXPECT_EQ(CompareToColon("14", "", a, b), 1);
    EXPECT_TRUE(SameLines("1: a\r\n", "1: a\r\n"));
    EXPECT_FALSE(SameLines("1: a\r\n", "1: a"));
    char prefix[31];
    CopyToColon("123e: value", prefix, sizeof prefix);
    EXPECT_STREQ(prefix, "123e:");
    CopyToColon(std::string(40, '9').c_str(), prefix, sizeof prefix);
    EXPECT_EQ(std::string(prefix), std::string(30, '9'));
    CopyToColon("12", prefix, sizeof prefix);
    EXPECT_STREQ(prefix, "12");
}

} // namespace

#include "agent/control/properties/PropertyManager.h"
#include "agent/control/properties/tests/PropertyServicesBase.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/streams/LineReceiver.h"
#include "testing/Fixtures.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t cHour = 3600LL * 1000000;

Instant At(std::int64_t hours, std::int64_t minutes = 0) {
    return Instant(hours * cHour + minutes * 60LL * 1000000);
}

// Answers each property with "answer" and the number of times it was asked.
class ScriptedProperties : public PropertyServicesBase {
public:
    bool AskProperty(std::uint64_t key, const std::string& relevance, LineReceiver& out) override {
        asked.push_back(key);
        const std::string line =
            std::to_string(key) + ": " + relevance + " " + std::to_string(asked.size());
        out.Receive(ConstData(line));
        out.ReceiveLineBreak({0, 0});
        return false;
    }
    // The lists are the test's own.
    bool RebuildLists(PropertyManager&) override { return false; }
    std::string ReadPropertyText(const AnalysisPropertyList&, const AnalysisProperty& property,
                                 std::uint32_t&) override {
        if (missingSite) throw NoSuchSite();
        if (missingMessage) throw PropertyMessageMissing();
        return "q" + std::to_string(property.propertyId);
    }
    void AgentLog(std::string_view text) override { logged.emplace_back(text); }
    std::uint32_t DebugLogDetail() override { return detail; }
    void DebugLog(std::string_view text) override { debug.emplace_back(text); }
    std::vector<std::uint64_t> asked;
    std::vector<std::string> logged;
    std::vector<std::string> debug;
    std::uint32_t detail = 0;
    bool missingSite = false;
    bool missingMessage = false;
};

class RecordingReport : public PropertyReport {
public:
    void UpdatePropertyReportSequenceNumbers(AnalysisPropertyList&, const FileLocation&,
                                             const FileLocation&) override {
        calls.push_back("sequence");
    }
    void AddQuestionResultsHeader(const AnalysisPropertyList&) override {
        calls.push_back("header");
    }
    void AddActivatedAnalysisResultsHeader(const AnalysisPropertyList& list) override {
        calls.push_back("analysis header " + std::to_string(list.analysisId));
    }
    void AddQuestionResultsDifferences(const FileLocation& results,
                                       AnalysisPropertyList&) override {
        calls.push_back("differences");
        (void)results;
        added = Testing::ReadWholeFile(temporaryPath);
    }
    void AddFile(const FileLocation& results) override {
        calls.push_back("file");
        (void)results;
        added = Testing::ReadWholeFile(temporaryPath);
    }
    std::vector<std::string> calls;
    std::string added;
    std::string temporaryPath;
};

class PropertyManagerTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        manager.SetServices(&services);
        manager.ActionList().dataFolder = FileLocation(StdToUTF8Ref(folder.Path()));
        report.temporaryPath = folder.Child("__resultmp");
    }

    // A defined global property with result id `id` and the given period.
    AnalysisProperty& Define(std::uint64_t id, std::int64_t period) {
        AnalysisPropertyList& list = manager.ActionList();
        list.AddAnalysisProperty(id, "http://s/", 1, id, false, false);
        list.SetMatchingPropertyItems(false, "http://s/", 1, id, false, TimeInterval(period), 0, 1,
                                      Instant(5));
        return list.properties.back();
    }

    // The template of analysis 42 of "http://t/", whose property 3 has no period.
    PropertyManager::AnalysisTemplate& AddTemplate() {
        PropertyManager::AnalysisTemplate& entry = manager.Templates().emplace_back();
        entry.siteURL = "http://t/";
        entry.analysisId = 42;
        entry.list.global = false;
        entry.list.analysisId = 42;
        entry.list.dataFolder = manager.ActionList().dataFolder;
        entry.list.SetMatchingPropertyItems(true, "http://t/", 42, 3, false, TimeInterval(), 0, 1,
                                            Instant(5));
        return entry;
    }

    std::string Final() const { return Testing::ReadWholeFile(folder.Child("__results")); }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder;
    ScriptedProperties services;
    PropertyManager manager;
    RecordingReport report;
};

TEST_P(PropertyManagerTest, ADailyPropertyIsDueAtTheBaseHourNextDay) {
    manager.SetFirstReportTime(At(9));
    Define(11, 24 * cHour);
    ASSERT_TRUE(manager.PrepareToEvaluateProperties(At(10), true));
    manager.EvaluateProperties(false, report, 0, 0);
    manager.UpdateReported();
    EXPECT_EQ(manager.ActionList().properties.front().lastReportTime, At(9));
    EXPECT_EQ(Final(), "11: q11 1\r\n");

    EXPECT_FALSE(manager.PrepareToEvaluateProperties(At(24 + 8, 59), true));
    EXPECT_TRUE(manager.PrepareToEvaluateProperties(At(24 + 9), true));
}

TEST_P(PropertyManagerTest, AReportBuiltButNotPostedEvaluatesTheSamePropertiesAgain) {
    manager.SetFirstReportTime(At(9));
    Define(11, 24 * cHour);
    Define(12, 24 * cHour);
    ASSERT_TRUE(manager.PrepareToEvaluateProperties(At(10), true));
    manager.EvaluateProperties(false, report, 0, 0);
    // No post: UpdateReported is not called.
    ASSERT_TRUE(manager.PrepareToEvaluateProperties(At(10, 5), true));
    manager.EvaluateProperties(false, report, 0, 0);
    EXPECT_EQ(services.asked, (std::vector<std::uint64_t>{11, 12, 11, 12}));
    EXPECT_FALSE(std::filesystem::exists(folder.Child("__results")));

    manager.UpdateReported();
    EXPECT_FALSE(manager.PrepareToEvaluateProperties(At(10, 10), true));
}

TEST_P(PropertyManagerTest, PropertiesNotDueCarryTheirPreviousAnswers) {
    manager.SetFirstReportTime(At(9));
    Define(11, 24 * cHour);
    Define(12, 0);
    ASSERT_TRUE(manager.PrepareToEvaluateProperties(At(10), true));
    manager.EvaluateProperties(false, report, 0, 0);
    EXPECT_EQ(report.calls, (std::vector<std::string>{"sequence", "header", "file"}));
    manager.UpdateReported();
    EXPECT_EQ(Final(), "11: q11 1\r\n12: q12 2\r\n");

    // Property 11 is copied from the final file; 12 has no period and is asked again.
    report.calls.clear();
    manager.PrepareToEvaluateProperties(At(11), true);
    manager.EvaluateProperties(false, report, 3, 3);
    EXPECT_EQ(services.asked, (std::vector<std::uint64_t>{11, 12, 12}));
    EXPECT_EQ(report.calls, (std::vector<std::string>{"sequence", "header", "differences"}));
    EXPECT_EQ(report.added, "11: q11 1\r\n12: q12 3\r\n");
}

TEST_P(PropertyManagerTest, FailuresBecomeErrorLines) {
    AnalysisPropertyList& list = manager.ActionList();
    list.AddAnalysisProperty(11, "http://s/", 1, 11, false, false); // never defined
    Define(12, 0);
    services.missingSite = true;
    manager.PrepareToEvaluateProperties(At(10), true);
    manager.EvaluateProperties(false, report, 0, 0);
    EXPECT_EQ(report.added,
              "11e: Property not found.\r\n12e: Site not found error evaluating property.\r\n");
    services.missingSite = false;
    services.missingMessage = true;
    manager.EvaluateProperties(false, report, 0, 0);
    EXPECT_EQ(report.added, "11e: Property not found.\r\n"
                            "12e: Dravin not found error evaluating property.\r\n");
}

TEST_P(PropertyManagerTest, AFirstStatisticalSampleIsMarked) {
    Define(11, 0).keepStatistics = true;
    manager.PrepareToEvaluateProperties(At(10), true);
    manager.EvaluateProperties(false, report, 0, 0);
    EXPECT_EQ(report.added, "11: q11 1\r\n11f: \r\n");
}

TEST_P(PropertyManagerTest, AChangedActivationModeEmptiesTheListsWithoutMerging) {
    Define(11, 0);
    manager.PrepareToEvaluateProperties(At(10), true);
    EXPECT_FALSE(manager.PrepareToEvaluateProperties(At(10), false));
    EXPECT_TRUE(manager.ActionList().properties.empty());
}

// A framed record of the property-list file.
std::string ListRecord(const std::string& text) {
    const auto count = static_cast<std::uint32_t>(text.size() + 1);
    std::string out = "[";
    for (const int shift : {24, 16, 8, 0})
        out += static_cast<char>(count >> shift);
    return out + "]" + text + '\0';
}

std::string ListNumber(std::uint32_t value) {
    std::string out;
    for (const int shift : {24, 16, 8, 0})
        out += static_cast<char>(value >> shift);
    return out;
}

TEST_P(PropertyManagerTest, AMalformedSavedListIsLoggedAndLaterListsAreStillMerged) {
    Define(11, 0);
    PropertyManager::AnalysisTemplate& entry = AddTemplate();
    // The action list's saved file is cut short; the template's is whole and says property 3
    // was reported at 10:00 with sequence 8 (its stamp, 0 s, differs from 5 µs: so only the
    // sequence survives).
    folder.WriteFile("__PropertyList", ListRecord("PropertyListStart-2") + ListNumber(0) +
                                           ListRecord("11") + ListNumber(1));
    folder.WriteFile("__PropertyList_42", ListRecord("PropertyListStart-2") + ListNumber(3600) +
                                              ListRecord("3") + ListNumber(36000) + ListNumber(0) +
                                              ListNumber(8) + ListRecord("PropertyListEnd"));
    EXPECT_NO_THROW(manager.MergeSavedPropertyList());
    EXPECT_EQ(entry.list.GetReportSequence(3), 8U);
    EXPECT_EQ(manager.FirstReportTime(), At(1));
    EXPECT_EQ(services.logged, (std::vector<std::string>{"Saved property list merge error"}));
}

TEST_P(PropertyManagerTest, AtDetail200TheListsAreDumpedToTheDebugLog) {
    Define(11, 0);
    Define(12, 0);
    AddTemplate();
    services.detail = 199;
    manager.PrepareToEvaluateProperties(At(10), true);
    EXPECT_TRUE(services.debug.empty());
    services.detail = 200;
    manager.PrepareToEvaluateProperties(At(10), true);
    EXPECT_EQ(services.debug, (std::vector<std::string>{
                                  "HaveAnswerIDs",
                                  "http://s/ : DravinID:1 PropertyID:11 :AnswerID=11",
                                  "http://s/ : DravinID:1 PropertyID:12 :AnswerID=12",
                                  "Do Not HaveAnswerIDs",
                                  "http://t/ : DravinID:42 PropertyID:3",
                              }));
}

INSTANTIATE_TEST_SUITE_P(Locales, PropertyManagerTest, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param[1] == '.' ? "CUtf8" : "C");
                         });

} // namespace

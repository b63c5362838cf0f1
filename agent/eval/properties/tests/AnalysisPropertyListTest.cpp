#include "agent/eval/properties/AnalysisPropertyList.h"

#include "foundation/core/textview/StdTextViews.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t cHour = 3600LL * 1000000;

Instant At(std::int64_t hours, std::int64_t minutes = 0) {
    return Instant(hours * cHour + minutes * 60LL * 1000000);
}

AnalysisProperty WithInterval(std::int64_t microseconds, Instant lastReport) {
    AnalysisProperty property(1, 0, 2, 3, false, false);
    property.evaluationInterval = TimeInterval(microseconds);
    property.lastReportTime = lastReport;
    return property;
}

TEST(AnalysisPropertyTest, IntervalsAreAlignedToTheBase) {
    struct Case {
        std::int64_t interval;
        Instant lastReport;
        Instant base;
        Instant now;
        bool due;
    };
    const Case cases[] = {
        {cHour, At(10, 30), At(10), At(10, 59), false},
        {cHour, At(10, 30), At(10), At(11), true},
        // Daily, first reported at 10:00 with base 09:00: due at 09:00 next day, not before.
        {24 * cHour, At(10), At(9), At(24 + 8, 59), false},
        {24 * cHour, At(10), At(9), At(24 + 9), true},
        // No interval: always due.
        {0, At(10), At(9), At(10), true},
    };
    for (const Case& c : cases) {
        const AnalysisProperty property = WithInterval(c.interval, c.lastReport);
        EXPECT_EQ(property.TimeToEvaluate(c.now, c.base), c.due)
            << c.interval << " " << c.now.Microseconds();
    }
}

TEST(AnalysisPropertyTest, LastReportTimeIsTheStartOfItsInterval) {
    AnalysisProperty hourly = WithInterval(cHour, Instant());
    hourly.CalculateAndSetlastReportTime(At(11, 20), At(10));
    EXPECT_EQ(hourly.lastReportTime, At(11));

    AnalysisProperty daily = WithInterval(24 * cHour, Instant());
    daily.CalculateAndSetlastReportTime(At(10), At(9));
    EXPECT_EQ(daily.lastReportTime, At(9));
    EXPECT_FALSE(daily.TimeToEvaluate(At(24 + 8, 59), At(9)));
    EXPECT_TRUE(daily.TimeToEvaluate(At(24 + 9), At(9)));

    AnalysisProperty once = WithInterval(0, Instant());
    once.CalculateAndSetlastReportTime(At(11, 20), At(10));
    EXPECT_EQ(once.lastReportTime, At(11, 20));
}

TEST(AnalysisPropertyTest, OrderIsByResultIdOrByAnalysisAndProperty) {
    const AnalysisProperty a(5, 0, 9, 9, false, false);
    const AnalysisProperty b(7, 0, 1, 1, false, false);
    EXPECT_TRUE(a < b);
    const AnalysisProperty c(0, 0, 1, 2, false, false);
    const AnalysisProperty d(0, 0, 1, 3, false, false);
    EXPECT_TRUE(c < d);
    EXPECT_TRUE(c < a); // analysis 1 before analysis 9
    EXPECT_FALSE(a < c);
}

TEST(AnalysisPropertyListTest, ReferencesShareSitesByExactText) {
    AnalysisPropertyList table;
    table.AddAnalysisProperty(10, "http://a/site", 1, 1, false, false);
    table.AddAnalysisProperty(11, "http://a/site", 1, 2, false, false);
    table.AddAnalysisProperty(12, "http://A/site", 1, 3, false, false);
    table.AddAnalysisProperty(13, "http://a/si%74e", 1, 4, false, false);
    EXPECT_EQ(table.siteList.size(), 3U);
    EXPECT_THROW(table.FindSiteIndexFromURL("http://b/", false), NoSuchSite);

    table.Invalidate();
    EXPECT_TRUE(table.ExistsProperty(11, true));
    EXPECT_FALSE(table.ExistsProperty(99, true));
    int valid = 0;
    for (const AnalysisProperty& property : table.properties)
        valid += property.valid ? 1 : 0;
    EXPECT_EQ(valid, 1);
}

TEST(AnalysisPropertyListTest, DefinitionsAddOnlyToPerAnalysisTables) {
    AnalysisPropertyList global;
    global.SetMatchingPropertyItems(true, "s", 42, 3, false, TimeInterval(), 0, 1, Instant(5));
    EXPECT_TRUE(global.properties.empty());
    EXPECT_EQ(global.siteList.size(), 1U);
}

TEST(AnalysisPropertyListTest, UnknownSiteWithoutAddThrows) {
    AnalysisPropertyList analysis;
    analysis.global = false;
    EXPECT_THROW(analysis.SetMatchingPropertyItems(false, "s", 42, 7, false, TimeInterval(), 0, 1,
                                                   Instant(5)),
                 NoSuchSite);
}

TEST(AnalysisPropertyListTest, APerAnalysisTableGainsPropertiesOfAnalysesItHolds) {
    AnalysisPropertyList analysis;
    analysis.global = false;
    analysis.SetMatchingPropertyItems(true, "s", 42, 3, false, TimeInterval(), 0, 1, Instant(5));
    analysis.SetMatchingPropertyItems(false, "s", 42, 7, true, TimeInterval(), 2, 3, Instant(5));
    analysis.SetMatchingPropertyItems(false, "s", 43, 1, false, TimeInterval(), 4, 5, Instant(5));
    ASSERT_EQ(analysis.properties.size(), 2U);
    EXPECT_EQ(analysis.properties.back().propertyId, 7U);
    EXPECT_TRUE(analysis.properties.back().definitionSeen);
    EXPECT_TRUE(analysis.IsStatisticalProperty(7));
}

TEST(AnalysisPropertyListTest, AChangedDefinitionIsReportedAfresh) {
    AnalysisPropertyList table;
    table.AddAnalysisProperty(10, "s", 1, 1, false, false);
    table.SetMatchingPropertyItems(false, "s", 1, 1, false, TimeInterval(), 0, 1, Instant(5));
    AnalysisProperty& property = table.properties.front();
    property.lastReportTime = At(10);
    table.SetMatchingPropertyItems(false, "s", 1, 1, false, TimeInterval(), 0, 1, Instant(5));
    EXPECT_EQ(property.lastReportTime, At(10));
    table.SetMatchingPropertyItems(false, "s", 1, 1, false, TimeInterval(), 0, 1, Instant(6));
    EXPECT_TRUE(property.NeverReported());

    table.SetLastReported(10, At(12), Instant(6), 4);
    EXPECT_EQ(property.lastReportTime, At(12));
    EXPECT_EQ(table.GetReportSequence(10), 4U);
    table.SetLastReported(10, At(13), Instant(7), 5);
    EXPECT_TRUE(property.NeverReported());
    EXPECT_EQ(property.sourceTime, Instant(7));
    EXPECT_EQ(table.GetReportSequence(99), 0U);
}

TEST(AnalysisPropertyListTest, NeedToEvaluateWantsDefinedKeyedDueProperties) {
    AnalysisPropertyList table;
    table.AddAnalysisProperty(10, "s", 1, 1, false, false);
    EXPECT_FALSE(table.NeedToEvaluate(At(10), At(9))); // no definition yet
    table.SetMatchingPropertyItems(false, "s", 1, 1, false, TimeInterval(cHour), 0, 1, Instant(5));
    EXPECT_TRUE(table.NeedToEvaluate(At(10), At(9))); // never reported
    table.properties.front().CalculateAndSetlastReportTime(At(10), At(9));
    EXPECT_FALSE(table.NeedToEvaluate(At(10, 30), At(9)));
    EXPECT_TRUE(table.NeedToEvaluate(At(11), At(9)));

    int balanced = 0;
    for (std::uint64_t id = 20; id < 36; ++id)
        table.AddAnalysisProperty(id, "s", 1, id, false, false);
    table.NeedToEvaluate(At(10, 30), At(9), [&] { ++balanced; });
    EXPECT_EQ(balanced, 2);
}

TEST(AnalysisPropertyListTest, FilesAreNamedAfterTheTable) {
    AnalysisPropertyList table;
    EXPECT_THROW(table.GetPropertyListFileLocation(), NoSuchSite);
    table.dataFolder = FileLocation(StdToUTF8Ref("/data/__Global"));
    EXPECT_EQ(table.GetFinalResultsFileLocation(),
              FileLocation(StdToUTF8Ref("/data/__Global/__results")));
    table.global = false;
    table.analysisId = 0;
    EXPECT_EQ(table.GetTemporaryResultsFileLocation(),
              FileLocation(StdToUTF8Ref("/data/__Global/__resultmp_0")));
    table.analysisId = 417;
    EXPECT_EQ(table.GetPropertyListFileLocation(),
              FileLocation(StdToUTF8Ref("/data/__Global/__PropertyList_417")));
}

} // namespace

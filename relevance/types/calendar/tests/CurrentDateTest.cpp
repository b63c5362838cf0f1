// The current date and the current time of day on a clock that the test sets: a thread keeps its
// date, across midnight, until the engine clears that thread's caches (a clearing on another
// thread changes nothing); every part of the current date records the dependency on it, so a
// recorded fingerprint stops seeming unchanged once the date has moved and the caches are
// cleared; the time of day is read afresh at every evaluation.
#include "foundation/core/threads/ThreadExit.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"
#include "relevance/engine/registry/InspectorCacheRegistry.h"
#include "relevance/types/calendar/tests/CalendarAnswers.h"

#include <string>
#include <thread>

namespace {

using calendaranswers::day;
using calendaranswers::hour;
using calendaranswers::second;
using calendaranswers::TestClock;

// Monday, 5 January 2015, 00:00:00 UTC.
constexpr std::int64_t january5 = 1420416000 * second;

// Starts from an empty cache on this thread, in universal time, on the test clock.
class CurrentDate : public testing::Test {
protected:
    CurrentDate() : zone("TZ", "UTC0"), clock(january5) { ClearInspectorCaches(false); }
    ~CurrentDate() override { ClearInspectorCaches(false); }

    Testing::ScopedEnvironment zone;
    TestClock clock;
};

// The answer of `text` on a thread of its own, which disposes of its thread-local values at the
// end as every thread of the system does.
std::string AnswerOnAnotherThread(const std::string& text) {
    std::string answer;
    std::thread([&] {
        answer = RelevanceAnswer(text);
        DoThreadExitRoutines();
    }).join();
    return answer;
}

TEST_F(CurrentDate, IsTheClocksDateInTheLocalZone) {
    TestClock::Set(january5 + 23 * hour + 30 * 60 * second);
    EXPECT_EQ(RelevanceAnswer("current date"), "Mon, 05 Jan 2015");
    ClearInspectorCaches(false);
    zone.Set("TZ", calendaranswers::east);
    EXPECT_EQ(RelevanceAnswer("current date"), "Tue, 06 Jan 2015");
    ClearInspectorCaches(false);
    zone.Set("TZ", calendaranswers::west);
    EXPECT_EQ(RelevanceAnswer("current date"), "Mon, 05 Jan 2015");
}

TEST_F(CurrentDate, GivesItsPartsFromTheSameDate) {
    TestClock::Set(january5 + 40 * day);
    EXPECT_EQ(RelevanceAnswer("current date"), "Sat, 14 Feb 2015");
    EXPECT_EQ(RelevanceAnswer("current day_of_week"), "Saturday");
    EXPECT_EQ(RelevanceAnswer("current day_of_month"), "14");
    EXPECT_EQ(RelevanceAnswer("current month"), "February");
    EXPECT_EQ(RelevanceAnswer("current year"), "2015");
    EXPECT_EQ(RelevanceAnswer("current day_of_year"), "February 14");
    EXPECT_EQ(RelevanceAnswer("current month_and_year"), "February 2015");
    EXPECT_EQ(RelevanceAnswer("current date = february 14 of 2015"), "True");
}

TEST_F(CurrentDate, IsKeptAcrossMidnightUntilThisThreadClearsItsCaches) {
    TestClock::Set(january5 + day - second);
    EXPECT_EQ(RelevanceAnswer("current date"), "Mon, 05 Jan 2015");
    TestClock::Advance(2 * second);
    EXPECT_EQ(RelevanceAnswer("current date"), "Mon, 05 Jan 2015");
    EXPECT_EQ(RelevanceAnswer("current day_of_week"), "Monday");

    // Another thread sees the new date, and its clearing leaves this thread's date alone.
    EXPECT_EQ(AnswerOnAnotherThread("current date"), "Tue, 06 Jan 2015");
    std::thread([] {
        ClearInspectorCaches(false);
        DoThreadExitRoutines();
    }).join();
    EXPECT_EQ(RelevanceAnswer("current date"), "Mon, 05 Jan 2015");

    ClearInspectorCaches(false);
    EXPECT_EQ(RelevanceAnswer("current date"), "Tue, 06 Jan 2015");
    EXPECT_EQ(RelevanceAnswer("current day_of_week"), "Tuesday");
}

TEST_F(CurrentDate, TheTimeOfDayIsReadAtEveryEvaluation) {
    zone.Set("TZ", calendaranswers::east);
    TestClock::Set(january5 + 9 * hour);
    EXPECT_EQ(RelevanceAnswer("current time_of_day"), "10:00:00 +0100");
    EXPECT_EQ(RelevanceAnswer("current time_of_day (universal time zone)"), "09:00:00 +0000");
    EXPECT_EQ(RelevanceAnswer("current time_of_day (time zone \"-0500\")"), "04:00:00 -0500");
    TestClock::Advance(90 * second);
    EXPECT_EQ(RelevanceAnswer("current time_of_day"), "10:01:30 +0100");
    EXPECT_EQ(RelevanceAnswer("time of current time_of_day"), "10:01:30");
}

// Evaluates the first value with a fingerprint and returns the fingerprint.
InspectionFingerprint Recorded(InspectorExpression* expression) {
    InspectionFingerprint fingerprint;
    EXPECT_NE(First_Value_Of_Inspector_Expression_With_Fingerprint(expression, &fingerprint),
              nullptr);
    return fingerprint;
}

class CurrentDateFingerprints : public CurrentDate,
                                public testing::WithParamInterface<const char*> {};

TEST_P(CurrentDateFingerprints, StopSeemingUnchangedOnceTheDateHasMovedAndTheCachesAreCleared) {
    TestClock::Set(january5 + 12 * hour);
    auto expression = Bound(GetParam());
    const InspectionFingerprint fingerprint = Recorded(expression.get());
    ASSERT_TRUE(fingerprint.IsUsable());
    EXPECT_NE(fingerprint, InspectionFingerprint::Opaque());
    EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));

    // The thread keeps its date until its caches are cleared.
    TestClock::Advance(day);
    EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));
    ClearInspectorCaches(false);
    EXPECT_FALSE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));

    // Back on the recorded date, the result seems unchanged again.
    TestClock::Advance(-day);
    ClearInspectorCaches(false);
    EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));
}

INSTANTIATE_TEST_SUITE_P(PartsOfTheCurrentDate, CurrentDateFingerprints,
                         testing::Values("current date", "current day_of_week",
                                         "current day_of_month", "current month", "current year",
                                         "current day_of_year", "current month_and_year",
                                         "current day_of_week = monday", "current date + day"));

TEST_F(CurrentDate, AFingerprintOfTheTimeOfDayFollowsTheClock) {
    auto expression = Bound("current time_of_day");
    const InspectionFingerprint fingerprint = Recorded(expression.get());
    TestClock::Advance(second);
    EXPECT_FALSE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));
}

} // namespace

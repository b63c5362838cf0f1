// The sentences about actions and the text of the time left, against a clock that stands still.
#include "ui/clientui/UISentences.h"

#include "testing/ScopedLocale.h"
#include "ui/clientui/UITexts.h"
#include "ui/clientui/UnixPlatformString.h"
#include "ui/clientui/tests/ClientUITestSupport.h"

#include "foundation/text/format/FormatOverrideContext.h"
#include "foundation/text/format/FormatOverrideScope.h"
#include "foundation/text/format/FormatOverrideSet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace ClientUITesting;

std::string Left(TimeInterval remaining, bool withSeconds = false, bool fromNow = false) {
    return Str(FormattedDeadline(remaining, withSeconds, fromNow));
}

TEST(FormattedDeadlineTest, CountsDaysHoursMinutesAndSecondsWithTheirBoundaries) {
    const TimeInterval day = TimeInterval::Day();
    const TimeInterval hour = Minutes(60);
    const TimeInterval micro(1);
    struct Case {
        TimeInterval remaining;
        bool withSeconds;
        bool fromNow;
        const char* text;
    };
    const std::vector<Case> cases = {
        {day + hour * 12, false, false, "1 day"},
        {day + hour * 12 + micro, false, false, "2 days"},
        {day, false, false, "24 hours"},
        {day + micro, false, false, "1 day"},
        {hour, false, false, "60 minutes"},
        {hour + micro, false, false, "1 hour"},
        {Minutes(85), false, false, "1 hour"},
        {Minutes(95), false, false, "2 hours"},
        {Minutes(90), false, false, "1 hour"},
        {Minutes(5), false, false, "Now"},
        {Minutes(5) + micro, false, false, "5 minutes"},
        {Minutes(6) + Seconds(59), false, false, "6 minutes"},
        {TimeInterval(0), false, false, "Now"},
        {Minutes(5), true, false, "5 minutes, 0 seconds"},
        {Seconds(150) + TimeInterval(500000), true, false, "2 minutes, 30 seconds"},
        {Seconds(121), true, false, "2 minutes, 1 second"},
        {Seconds(61), true, false, "1 minute, 1 second"},
        {Seconds(75), true, false, "1 minute, 15 seconds"},
        {Seconds(1), true, false, "1 second"},
        {TimeInterval(999999), true, false, "0 seconds"},
        {-micro, false, false, "Overdue"},
        {-micro, false, true, "Overdue"},
        {-micro, true, false, "0 seconds"},
        {-micro, true, true, "Running..."},
        {Minutes(5), false, true, "Now"},
        {Seconds(75), true, true, "1 minute, 15 seconds from now"},
        {day * 3, false, true, "3 days from now"},
        {hour + micro, true, true, "1 hour from now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Left(c.remaining, c.withSeconds, c.fromNow), c.text);
    }
    EXPECT_EQ(Str(FormattedDeadline(cStart + Minutes(10), cStart, false, false)), "10 minutes");
}

TEST(ActionSummaryTest, OneActionPicksItsSentenceFromSaveChangeAndDeadline) {
    TestClock clock;
    struct Case {
        ActionFields fields;
        const char* sentence;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{.requestSave = true}, "You should save your work before taking this action."},
        {{.restart = true, .shutdown = true}, "This action will require a system restart."},
        {{.shutdown = true, .requestSave = true},
         "You should save your work before taking this action, as it will require a system "
         "shutdown."},
        {{.deadline = cStart + Minutes(4)}, "You must take this action now."},
        {{.deadline = cStart + Minutes(6) + Seconds(30)},
         "You must take this action within 6 minutes."},
        {{.deadline = cStart + Minutes(85)}, "You must take this action within 1 hour."},
        {{.deadline = cStart + Minutes(95), .restart = true},
         "This action will require a system restart.  You must take this action within 2 "
         "hours."},
        {{.deadline = cStart - Minutes(1), .forceRun = true},
         "This action will run automatically in 0 seconds."},
        {{.deadline = cStart + Seconds(150),
          .forceRun = true,
          .shutdown = true,
          .requestSave = true},
         "You should save your work before taking this action, as it will require a system "
         "shutdown.  This action will run automatically in 2 minutes, 30 seconds."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        EXPECT_EQ(Str(ActionSummary(MakeAction(c.fields), clock.Clock())), c.sentence);
    }
}

std::string Summary(const std::vector<ActionRequest>& actions, bool allPending,
                    const TestClock& clock) {
    ActionRequestStore store(clock.Clock());
    store.UpdateActions(actions);
    std::set<std::uint64_t> ids;
    for (const ActionRequest& action : actions)
        ids.insert(action.id);
    return Str(ActionSummary(ids, store, allPending, clock.Clock()));
}

TEST(ActionSummaryTest, SeveralActionsJoinTheirFlagsAndFollowTheEarliestDeadline) {
    TestClock clock;
    // Restart on one, shutdown on another: shutdown wins, unlike for one action.
    EXPECT_EQ(
        Summary({MakeAction({.id = 1, .restart = true}), MakeAction({.id = 2, .shutdown = true})},
                true, clock),
        "The pending actions will require a system shutdown when they are complete.");
    EXPECT_EQ(
        Summary({MakeAction({.id = 1, .restart = true}), MakeAction({.id = 2, .shutdown = true})},
                false, clock),
        "The selected actions will require a system shutdown when they are complete.");
    // The earliest deadline alone decides: an unforced one in 70 minutes before a forced one in
    // a day.
    EXPECT_EQ(
        Summary({MakeAction({.id = 1, .deadline = cStart + Minutes(70)}),
                 MakeAction({.id = 2, .deadline = cStart + TimeInterval::Day(), .forceRun = true})},
                true, clock),
        "There is at least one action you must take within 1 hour.");
    EXPECT_EQ(Summary({MakeAction({.id = 3, .requestSave = true}),
                       MakeAction({.id = 4, .deadline = cStart + Minutes(3)})},
                      false, clock),
              "You should save your work before taking the selected actions.  There is at "
              "least one selected action you must take now.");
    EXPECT_EQ(Summary({}, true, clock), "");
    EXPECT_EQ(Summary({MakeAction({.id = 9})}, true, clock), "");
}

TEST(ActionSummaryTest, ATieOfDeadlinesIsDecidedByTheSmallerID) {
    TestClock clock;
    const Instant due = cStart + Minutes(30);
    // The forced one has the smaller ID: the actions run by themselves.
    EXPECT_EQ(Summary({MakeAction({.id = 20, .deadline = due}),
                       MakeAction({.id = 10, .deadline = due, .forceRun = true})},
                      true, clock),
              "At least one of these actions will run automatically in 30 minutes.");
    EXPECT_EQ(Summary({MakeAction({.id = 10, .deadline = due}),
                       MakeAction({.id = 20, .deadline = due, .forceRun = true})},
                      true, clock),
              "There is at least one action you must take within 30 minutes.");
}

TEST(ActionSummaryTest, AnOverdueForcedActionSpeaksOfFiveMinutesThroughTheStore) {
    TestClock clock;
    EXPECT_EQ(Summary({MakeAction({.id = 1, .deadline = cStart - Minutes(10), .forceRun = true})},
                      true, clock),
              "At least one of these actions will run automatically in 5 minutes, 0 seconds.");
}

TEST(ActionSummaryTest, AnIDTheStoreLacksThrows) {
    TestClock clock;
    ActionRequestStore store(clock.Clock());
    store.UpdateActions({MakeAction({.id = 1})});
    EXPECT_THROW(ActionSummary({1, 2}, store, true, clock.Clock()), NoSuchActionRequestID);
}

TEST(ActionSummaryTest, TheSentencesKeepTheTranslationsOfTheirFirstUse) {
    TestClock clock;
    const ActionRequest save = MakeAction({.requestSave = true});
    const std::string first = Str(ActionSummary(save, clock.Clock()));
    const FormatOverrideSet set(
        U8("You should save your work before taking this action.\tSave first.\n"
           "{minutes} minutes\t{minutes} Minuten\n"),
        U8(""));
    const FormatOverrideScope scope(set, GlobalFormatOverrideContext());
    EXPECT_EQ(Str(ActionSummary(save, clock.Clock())), first);
    // The time texts are looked up at every use.
    EXPECT_EQ(Str(ActionSummary(MakeAction({.deadline = cStart + Minutes(10)}), clock.Clock())),
              "You must take this action within 10 Minuten.");
}

TEST(UITextsTest, FixedTextsGoThroughTheActiveTranslationInEitherLocale) {
    EXPECT_EQ(ControlLiteral("Snooze"), "Snooze");
    EXPECT_EQ(LocalizedStrings::ActionRequestTitle(), "Tarnel Action Requests");
    EXPECT_EQ(LocalizedStrings::SnoozeCaption(), "Click Snooze to be reminded again:");
    // The field between the two tabs is ignored.
    const FormatOverrideSet set(
        U8("Snooze\tx\tSp\xc3\xa4ter\nNow\tJetzt\nAction Details\t\xc3\x84\n"), U8(""));
    const FormatOverrideScope scope(set, GlobalFormatOverrideContext());
    for (const char* locale : cTextLocales) {
        SCOPED_TRACE(locale);
        const Testing::ScopedLocale in(locale);
        ASSERT_TRUE(in.Active());
        const bool utf8 = std::string(locale) == "C.UTF-8";
        EXPECT_EQ(Left(Minutes(1)), "Jetzt");
        EXPECT_EQ(ControlLiteral("Take Action"), "Take Action");
        if (utf8) {
            EXPECT_EQ(ControlLiteral("Snooze"), "Sp\xc3\xa4ter");
            EXPECT_EQ(LocalizedStrings::ActionHistoryTitle(), "\xc3\x84");
        } else {
            // A control text the local encoding cannot hold shows the fallback, as the string
            // table does.
            EXPECT_EQ(ControlLiteral("Snooze"), "<Invalid String>");
            EXPECT_EQ(LocalizedStrings::ActionHistoryTitle(), "<Invalid String>");
        }
    }
}

TEST(UITextsTest, TextTheLocalEncodingCannotHoldBecomesTheInvalidStringText) {
    for (const char* locale : cTextLocales) {
        SCOPED_TRACE(locale);
        const Testing::ScopedLocale in(locale);
        ASSERT_TRUE(in.Active());
        const std::string converted = UnixPlatform::MakePlatformString(U8("Caf\xc3\xa9"));
        EXPECT_EQ(converted, std::string(locale) == "C" ? "<Invalid String>" : "Caf\xc3\xa9");
        EXPECT_EQ(UnixPlatform::MakePlatformString(U8("T1")), "T1");
    }
}

TEST(UITextsTest, TheQuietModeExplanationShowsBothTimesOfDay) {
    EXPECT_EQ(LocalizedStrings::QuietModeExplanation(cStart, cStart + Minutes(90)),
              "Your administrator has disabled this feature between 22:13:20 and 23:43:20.");
}

} // namespace

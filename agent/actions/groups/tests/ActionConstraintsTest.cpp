// The scheduling checks: the exact relevance each header makes, what fails and why, the user check
// from the sessions, and the time-window relevance evaluated for real at a fixed clock.
#include "agent/actions/groups/ActionConstraints.h"

#include "agent/main/GuardReceiver.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/timeparse/TimeTextErrors.h"
#include "relevance/types/time/Moment.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the relevance it is handed and answers `answer`.
class RecordingGuard : public GuardReceiverBase {
public:
    void Reset() override { text.clear(); }
    void ReceiveUTF8(const UStringRef<UTF8>& relevance) override { text += UTF8ToStd(relevance); }
    void Test() override { texts.push_back(text); }
    // The checks under test evaluate plainly; the other ways to evaluate count alike.
    void TestFingerprinted() override { Test(); }
    void Test(const GuardResult&) override { Test(); }
    bool IsRelevant() const override { return answer; }

    bool answer = false;
    std::string text;
    std::vector<std::string> texts;
};

using Check = bool (*)(GuardReceiverBase&, const ActionGroupHeaderSet&, AutoUString<UTF8>&);

struct CheckOutcome {
    bool passes;
    std::string failure;
    std::vector<std::string> evaluated;
};

CheckOutcome RunCheck(Check check, const ActionGroupHeaderSet& headers, bool answer = false) {
    RecordingGuard guard;
    guard.answer = answer;
    AutoUString<UTF8> failure = MakeUString(StdToUTF8Ref("untouched"));
    const bool passes = check(guard, headers, failure);
    return {passes, UTF8ToStd(failure.Ref()), guard.texts};
}

constexpr char cStart8[] =
    "((now - local time \"1 jan 1970 00:00:00\") mod day >= (8 * hour + 0  * minute))";
constexpr char cEnd17[] =
    "((now - local time \"1 jan 1970 00:00:00\") mod day <= (17 * hour + 0  * minute))";

class ActionConstraintsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitializeEncoding("ISO-8859-1", false); }
    ActionGroupHeaderSet headers;
};

TEST_F(ActionConstraintsTest, TimeRelevanceTexts) {
    EXPECT_EQ(UTF8ToStd(MakeTimeRelevance(TimeOfDay(8, 0, 30), true, false).Ref()), cStart8);
    EXPECT_EQ(UTF8ToStd(MakeTimeRelevance(TimeOfDay(17, 5, 0), false, true).Ref()),
              "((now - universal time \"1 jan 1970 00:00:00\") mod day <= (17 * hour + 5  * "
              "minute))");
    TimeOfDay start, end;
    EXPECT_FALSE(
        TimeRangeToTimesOfDay(ConstData(std::string_view("08:00:00-17:00:0")), start, end));
    ASSERT_TRUE(
        TimeRangeToTimesOfDay(ConstData(std::string_view("08:00:00-17:30:00")), start, end));
    EXPECT_EQ(start.hour, 8);
    EXPECT_EQ(end.minute, 30);
    EXPECT_ANY_THROW(
        TimeRangeToTimesOfDay(ConstData(std::string_view("xx:00:00-17:00:00")), start, end));
}

TEST_F(ActionConstraintsTest, TimeRangeAndWeekday) {
    struct Case {
        const char* range;
        const char* days;
        std::uint32_t utc;
        std::string relevance;
    };
    const std::string day = "( \"Mon Tue\" contains first 3 of (now as local string) )";
    const Case cases[] = {
        {"08:00:00-17:00:00", "", 0, std::string("( (") + cStart8 + " ) AND ( " + cEnd17 + " ) )"},
        {"22:00:00-06:00:00", "", 0,
         "( (((now - local time \"1 jan 1970 00:00:00\") mod day >= (22 * hour + 0  * minute)) ) "
         "OR ( ((now - local time \"1 jan 1970 00:00:00\") mod day <= (6 * hour + 0  * "
         "minute)) ) )"},
        {"00:00:00-23:59:59", "", 0, ""},
        {"00:00:00-23:59:00", "Mon Tue", 0, day},
        {"08:00", "Mon Tue", 0, day},
        {"", "Sat", 1, "( \"Sat\" contains first 3 of (now as universal string) )"},
        {"08:00:00-17:00:00", "Mon Tue", 0,
         std::string("( (") + cStart8 + " ) AND ( " + cEnd17 + " ) ) AND " + day},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        headers.actionTimeRange = c.range;
        headers.actionDayOfWeekConstraint = c.days;
        headers.actionUseUTC = c.utc;
        const CheckOutcome outcome = RunCheck(&TestTimeRangeConstraint, headers);
        if (c.relevance.empty()) {
            EXPECT_TRUE(outcome.passes);
            EXPECT_TRUE(outcome.evaluated.empty());
            continue;
        }
        EXPECT_FALSE(outcome.passes);
        ASSERT_EQ(outcome.evaluated, std::vector<std::string>{c.relevance});
        EXPECT_EQ(outcome.failure, c.relevance);
    }
    headers.actionTimeRange = "08:00:00-1x:00:00";
    RecordingGuard guard;
    AutoUString<UTF8> failure;
    EXPECT_ANY_THROW(TestTimeRangeConstraint(guard, headers, failure));
}

TEST_F(ActionConstraintsTest, RelevanceOfEachHeader) {
    struct Case {
        const char* name;
        Check check;
        void (*fill)(ActionGroupHeaderSet&);
        const char* relevance;
    };
    const Case cases[] = {
        {"activation", &TestActivationConstraint,
         [](ActionGroupHeaderSet& h) { h.actionActivationConstraint = "exists file \"x\""; },
         "exists file \"x\""},
        {"start time", &TestStartTimeConstraint,
         [](ActionGroupHeaderSet& h) { h.actionStartTime = "1 Jan 2027 10:00:00 +0000"; },
         "(apparent registration server time > local time \"1 Jan 2027 10:00:00 +0000\")"},
        {"start time utc", &TestStartTimeConstraint,
         [](ActionGroupHeaderSet& h) {
             h.actionStartTime = "x";
             h.actionUseUTC = 1;
         },
         "(apparent registration server time > universal time \"x\")"},
        {"require user", &TestActiveUserConstraint,
         [](ActionGroupHeaderSet& h) { h.actionActiveUserRequirement = "RequireUser"; },
         "exists current user"},
        {"require no user", &TestActiveUserConstraint,
         [](ActionGroupHeaderSet& h) { h.actionActiveUserRequirement = "RequireNoUser"; },
         "not exists current user"},
        {"retry count", &TestRetryCountConstraint,
         [](ActionGroupHeaderSet& h) {
             h.actionRetryLimit = 3;
             h.retryLimitPresent = true;
         },
         "active count of action <= 3"},
        {"retry delay", &TestRetryDelayConstraint,
         [](ActionGroupHeaderSet& h) { h.actionRetryDelay = "2 hours"; },
         "(active count of action = 0) OR (not exists active start time of action) OR ((now - "
         "active start time of action) > (120 * minute))"},
        {"retry delay 30 seconds", &TestRetryDelayConstraint,
         [](ActionGroupHeaderSet& h) { h.actionRetryDelay = "30 seconds"; },
         "(active count of action = 0) OR (not exists active start time of action) OR ((now - "
         "active start time of action) > (0 * minute))"},
        {"after reboot", &TestRetryDelayConstraint,
         [](ActionGroupHeaderSet& h) { h.actionRetryDelay = "after reboot"; },
         "(active count of action = 0) OR (not exists active start time of action) OR (boot "
         "time of operating system > active start time of action)"},
        {"try limit", &TestTryCountConstraint,
         [](ActionGroupHeaderSet& h) {
             h.actionTryLimit = 4;
             h.tryLimitPresent = true;
         },
         "(active count of action > 0) OR (first active count of action < 4)"},
        {"try limit 0", &TestTryCountConstraint,
         [](ActionGroupHeaderSet& h) { h.tryLimitPresent = true; },
         "(active count of action > 0) OR (true)"},
        {"locked", &TestLockedConstraint, [](ActionGroupHeaderSet&) {},
         "(not locked of action lock state)"},
        {"version", &TestMinimumRequiredVersionConstraint,
         [](ActionGroupHeaderSet& h) { h.minimumRequiredClientVersion = "9.1.2"; },
         "(version of client >= \"9.1.2\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionGroupHeaderSet set;
        c.fill(set);
        const CheckOutcome failing = RunCheck(c.check, set);
        EXPECT_FALSE(failing.passes);
        EXPECT_EQ(failing.evaluated, std::vector<std::string>{c.relevance});
        EXPECT_EQ(failing.failure, c.relevance);
        const CheckOutcome passing = RunCheck(c.check, set, true);
        EXPECT_TRUE(passing.passes);
        EXPECT_EQ(passing.failure, "untouched");
    }
}

TEST_F(ActionConstraintsTest, AbsentHeadersPassWithoutEvaluating) {
    const Check checks[] = {&TestActivationConstraint,
                            &TestTimeRangeConstraint,
                            &TestStartTimeConstraint,
                            &TestActiveUserConstraint,
                            &TestRetryCountConstraint,
                            &TestRetryDelayConstraint,
                            &TestTryCountConstraint,
                            &TestActionDependencyConstraint,
                            &TestMinimumRequiredVersionConstraint};
    // Limits given but not present do not count.
    headers.actionRetryLimit = 3;
    headers.actionTryLimit = 3;
    for (const Check check : checks) {
        const CheckOutcome outcome = RunCheck(check, headers);
        EXPECT_TRUE(outcome.passes);
        EXPECT_TRUE(outcome.evaluated.empty());
        EXPECT_EQ(outcome.failure, "untouched");
    }
    headers.actionActiveUserRequirement = "None";
    EXPECT_TRUE(RunCheck(&TestActiveUserConstraint, headers).passes);
}

TEST_F(ActionConstraintsTest, UnknownUserRequirementFailsWithFalse) {
    headers.actionActiveUserRequirement = "requireuser";
    const CheckOutcome outcome = RunCheck(&TestActiveUserConstraint, headers, true);
    EXPECT_FALSE(outcome.passes);
    EXPECT_EQ(outcome.failure, "false");
    EXPECT_TRUE(outcome.evaluated.empty());
}

TEST_F(ActionConstraintsTest, OfferRetryNeverWritesTheFailure) {
    const CheckOutcome outcome = RunCheck(&TestVUPRetryConstraint, headers);
    EXPECT_FALSE(outcome.passes);
    EXPECT_EQ(outcome.evaluated, std::vector<std::string>{"active count of action = 0"});
    EXPECT_EQ(outcome.failure, "untouched");
}

TEST_F(ActionConstraintsTest, UserCheckFromTheSessions) {
    struct Case {
        const char* requirement;
        bool userInterface;
        std::uint32_t remoteConsoles;
        bool local;
        bool remote;
        bool passes;
    };
    const Case cases[] = {
        {"", false, 0, false, false, true},
        {"None", false, 0, true, true, true},
        {"RequireUser", false, 0, false, false, false},
        {"RequireUser", true, 0, false, false, true},
        {"RequireUser", false, 0, true, false, true},
        {"RequireUser", false, 0, false, true, false},
        {"RequireUser", false, 1, false, true, true},
        {"RequireUser", false, 1, false, false, false},
        {"RequireNoUser", false, 0, true, false, false},
        {"RequireNoUser", false, 0, false, true, true},
        {"RequireNoUser", false, 1, false, true, false},
        {"RequireNoUser", false, 1, false, false, true},
        {"requireuser", false, 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requirement << c.userInterface << c.remoteConsoles
                                        << c.local << c.remote);
        ActionGroupHeaderSet set;
        set.actionActiveUserRequirement = c.requirement;
        set.actionUI1 = c.userInterface ? "ui" : "";
        set.actionUIRemoteConsoles = c.remoteConsoles;
        std::uint32_t consoles = 99;
        bool hasUI = true;
        AutoUString<UTF8> failure = MakeUString(StdToUTF8Ref("untouched"));
        const UILoginQueries logins{[&] { return c.local; }, [&] { return c.remote; }};
        EXPECT_EQ(TestUserConstraint(set, consoles, hasUI, failure, logins), c.passes);
        if (c.passes) {
            EXPECT_EQ(UTF8ToStd(failure.Ref()), "untouched");
            continue;
        }
        EXPECT_EQ(UTF8ToStd(failure.Ref()), c.requirement);
        EXPECT_EQ(consoles, c.remoteConsoles);
        EXPECT_EQ(hasUI, c.userInterface);
    }
}

TEST_F(ActionConstraintsTest, UserCheckAsksTheUserInterfaceChannel) {
    // No user-interface manager runs in this process: no login of either kind.
    headers.actionActiveUserRequirement = "RequireNoUser";
    headers.actionUIRemoteConsoles = 1;
    std::uint32_t consoles = 0;
    bool hasUI = false;
    AutoUString<UTF8> failure;
    EXPECT_TRUE(TestUserConstraint(headers, consoles, hasUI, failure));
    headers.actionActiveUserRequirement = "RequireUser";
    EXPECT_FALSE(TestUserConstraint(headers, consoles, hasUI, failure));
}

// The fixed clock of the evaluated tests, seconds since 1970 (UTC).
std::int64_t gNow = 0;

moment FixedClock() {
    return AsMoment(Instant(gNow * 1'000'000));
}

TEST_F(ActionConstraintsTest, TimeWindowsEvaluatedAtAFixedClock) {
    Testing::ScopedEnvironment zone("TZ", "UTC");
    const MomentClock system = SetMomentClock(&FixedClock);
    struct Case {
        const char* range;
        const char* days;
        std::int64_t now;
        bool passes;
    };
    // 4 January 2027 is a Monday.
    constexpr std::int64_t monday = 1799020800;
    const Case cases[] = {
        {"08:00:00-17:00:00", "", monday + 12 * 3600, true},
        {"08:00:00-17:00:00", "", monday + 18 * 3600, false},
        {"08:00:00-17:00:00", "", monday + 7 * 3600 + 59 * 60, false},
        {"22:00:00-06:00:00", "", monday + 23 * 3600, true},
        {"22:00:00-06:00:00", "", monday + 5 * 3600, true},
        {"22:00:00-06:00:00", "", monday + 12 * 3600, false},
        {"", "Mon", monday + 3600, true},
        {"", "Tue Wed", monday + 3600, false},
        {"08:00:00-17:00:00", "Tue", monday + 12 * 3600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range << " " << c.days << " " << c.now);
        gNow = c.now;
        ActionGroupHeaderSet set;
        set.actionTimeRange = c.range;
        set.actionDayOfWeekConstraint = c.days;
        set.actionUseUTC = 1;
        GuardReceiver guard(nullptr);
        AutoUString<UTF8> failure;
        EXPECT_EQ(TestTimeRangeConstraint(guard, set, failure), c.passes);
    }
    SetMomentClock(system);
}

} // namespace

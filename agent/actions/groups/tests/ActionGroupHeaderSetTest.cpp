// The action group header set: counts and limit presence, short texts, the retry delay, the
// percent-decoded and content-exchange texts, unknown and repeated headers.
#include "agent/actions/groups/ActionGroupHeaderSet.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Hands `fields` to a fresh maker as the reader would, the header complete at the end.
ActionGroupHeaderSet Read(const Fields& fields, bool complete = true) {
    ActionGroupHeaderSet set;
    ActionGroupHeaderSetMaker maker;
    ActionGroupHeaderReceiver& receiver = maker(set);
    receiver.Reset();
    std::uint64_t position = 0;
    for (const auto& [name, value] : fields) {
        DataReceiver& field = receiver.StartField(position++, ConstData(std::string_view(name)));
        field.Start();
        field.Receive(ConstData(std::string_view(value)));
        field.ReceiveEnd();
    }
    if (complete) receiver.ReceiveEnd();
    return set;
}

std::int64_t DelayOf(const std::string& value) {
    return Read({{"action-retry-delay", value}}).ActionRetryDelay().Microseconds();
}

class ActionGroupHeaderSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitializeEncoding("ISO-8859-1", false); }
};

TEST_F(ActionGroupHeaderSetTest, LimitsAndTheirPresence) {
    struct Case {
        const char* value;
        std::uint32_t limit;
        bool present;
    };
    const Case cases[] = {{"3", 3, true},           {"3x", 9, false},
                          {"1 2", 12, true},        {"", 9, false},
                          {"4294967296", 9, false}, {"4294967295", 4294967295u, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A first valid value, then the case: an invalid one keeps the first.
        const ActionGroupHeaderSet retry =
            Read({{"action-retry-limit", "9"}, {"action-retry-limit", c.value}});
        EXPECT_EQ(retry.actionRetryLimit, c.limit);
        EXPECT_EQ(retry.retryLimitPresent, c.present);
        const ActionGroupHeaderSet tries =
            Read({{"action-try-limit", "9"}, {"action-try-limit", c.value}, {"action-ui-1", "x"}});
        EXPECT_EQ(tries.actionTryLimit, c.limit);
        EXPECT_EQ(tries.tryLimitPresent, c.present);
    }
}

TEST_F(ActionGroupHeaderSetTest, BothLimitsResolveInTurn) {
    const ActionGroupHeaderSet set = Read({{"action-retry-limit", "2"}, {"action-try-limit", "x"}});
    EXPECT_TRUE(set.retryLimitPresent);
    EXPECT_FALSE(set.tryLimitPresent);
    EXPECT_EQ(set.actionRetryLimit, 2u);
}

TEST_F(ActionGroupHeaderSetTest, PendingLimitStaysUnresolvedWithoutTheEnd) {
    const ActionGroupHeaderSet set = Read({{"action-retry-limit", "2"}}, false);
    EXPECT_EQ(set.actionRetryLimit, 2u);
    EXPECT_FALSE(set.retryLimitPresent);
}

TEST_F(ActionGroupHeaderSetTest, RetryDelays) {
    struct Case {
        const char* value;
        std::int64_t microseconds;
    };
    const Case cases[] = {{"2 Hours", 7'200'000'000},  {"2hours", 900'000'000},
                          {"2  hours", 900'000'000},   {"90 seconds", 90'000'000},
                          {"1 week", 604'800'000'000}, {"3 day", 259'200'000'000},
                          {"after reboot", 0},         {"After Reboot", 900'000'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DelayOf(c.value), c.microseconds);
    }
    EXPECT_EQ(ActionGroupHeaderSet().ActionRetryDelay().Microseconds(), 0);
    EXPECT_TRUE(Read({{"action-retry-delay", "after reboot"}}).ActionRetryDelayIsAfterReboot());
    EXPECT_FALSE(Read({{"action-retry-delay", "After Reboot"}}).ActionRetryDelayIsAfterReboot());
    EXPECT_FALSE(Read({{"action-retry-delay", "after reboot "}}).ActionRetryDelayIsAfterReboot());
}

TEST_F(ActionGroupHeaderSetTest, RetryDelayIsComputedOnceAndResetClearsIt) {
    ActionGroupHeaderSet set = Read({{"action-retry-delay", "1 minute"}});
    EXPECT_EQ(set.ActionRetryDelay().Microseconds(), 60'000'000);
    set.actionRetryDelay = "2 minutes";
    EXPECT_EQ(set.ActionRetryDelay().Microseconds(), 60'000'000);
    ActionGroupHeaderSetMaker maker;
    maker(set).Reset();
    EXPECT_EQ(set.ActionRetryDelay().Microseconds(), 0);
    EXPECT_TRUE(set.actionRetryDelay.empty());
}

TEST_F(ActionGroupHeaderSetTest, ShortTextsKeepThirtyTwoBytes) {
    const std::string forty(40, 'a');
    const ActionGroupHeaderSet set =
        Read({{"action-time-range", forty}, {"action-ui-1", "first"}, {"action-ui-1", "second"}});
    EXPECT_EQ(set.actionTimeRange, std::string(32, 'a'));
    EXPECT_EQ(set.actionUI1, "second");
}

TEST_F(ActionGroupHeaderSetTest, TextsOfEveryKind) {
    ActionGroupHeaderSet set = Read({{"action-ui-name", "Content1 update"},
                                     {"action-activation-constraint", std::string(300, 'r')},
                                     {"action-ui-end-user-group", "Group%20A%41%zz"},
                                     {"x-dravin-correlation", "site-a/\xE9"},
                                     {"action-ui-metadata", "meta"},
                                     {"action-ui-remote-consoles", "1"},
                                     {"action-use-utc", "1"},
                                     {"trivial-action", "2"},
                                     {"unknown-header", "ignored"}});
    EXPECT_EQ(set.actionUIName, "Content1 update");
    EXPECT_EQ(set.actionActivationConstraint.size(), 300u);
    EXPECT_EQ(set.actionUIEndUserGroup, "Group AA%zz");
    EXPECT_EQ(set.actionUIRemoteConsoles, 1u);
    EXPECT_EQ(set.actionUseUTC, 1u);
    EXPECT_EQ(set.trivialAction, 2u);
    EXPECT_EQ(UTF8ToStd(set.ActionUIMetaData()), "meta");

    EXPECT_EQ(set.dravinCorrelationRaw, "site-a/\xE9");
    EXPECT_EQ(UTF8ToStd(set.DravinCorrelation()), "site-a/\xC3\xA9");
    // The raw text is gone: the second read converts nothing.
    EXPECT_TRUE(set.dravinCorrelationRaw.empty());
    EXPECT_EQ(UTF8ToStd(set.DravinCorrelation()), "site-a/\xC3\xA9");
}

TEST_F(ActionGroupHeaderSetTest, NamesMatchExactlyAndResetEmptiesTheSet) {
    ActionGroupHeaderSet set = Read({{"Action-Retry-Limit", "3"}, {"action-retry-limit ", "4"}});
    EXPECT_EQ(set.actionRetryLimit, 0u);
    set = Read({{"action-retry-limit", "3"}, {"offer-ui-html", "<p>"}});
    ActionGroupHeaderSetMaker maker;
    maker(set).Reset();
    EXPECT_EQ(set.actionRetryLimit, 0u);
    EXPECT_FALSE(set.retryLimitPresent);
    EXPECT_TRUE(set.offerUIHTML.empty());
}

TEST_F(ActionGroupHeaderSetTest, EveryHeaderReachesItsField) {
    struct Case {
        const char* name;
        std::uint32_t ActionGroupHeaderSet::*count;
        std::string ActionGroupHeaderSet::*text;
    };
    using S = ActionGroupHeaderSet;
    const Case cases[] = {
        {"action-activation-constraint", nullptr, &S::actionActivationConstraint},
        {"action-retry-limit", &S::actionRetryLimit, nullptr},
        {"action-try-limit", &S::actionTryLimit, nullptr},
        {"action-ui-allow-postpone-seconds", &S::actionUIAllowPostponeSeconds, nullptr},
        {"action-ui-autorun-seconds", &S::actionUIAutorunSeconds, nullptr},
        {"post-action-ui-shutdown-allow-cancel", &S::postActionUIShutdownAllowCancel, nullptr},
        {"post-action-ui-shutdown-postpone-seconds", &S::postActionUIShutdownPostponeSeconds,
         nullptr},
        {"action-distribution-period", &S::actionDistributionPeriod, nullptr},
        {"action-retry-delay", nullptr, &S::actionRetryDelay},
        {"action-start-time", nullptr, &S::actionStartTime},
        {"x-action-component-type", nullptr, &S::xActionComponentType},
        {"action-active-user-requirement", nullptr, &S::actionActiveUserRequirement},
        {"action-time-range", nullptr, &S::actionTimeRange},
        {"action-day-of-week-constraint", nullptr, &S::actionDayOfWeekConstraint},
        {"action-ui-1", nullptr, &S::actionUI1},
        {"post-action-shutdown", nullptr, &S::postActionShutdown},
        {"action-ui-message-title", nullptr, &S::actionUIMessageTitle},
        {"action-ui-message-text", nullptr, &S::actionUIMessageText},
        {"action-ui-progress-title", nullptr, &S::actionUIProgressTitle},
        {"action-ui-progress-text", nullptr, &S::actionUIProgressText},
        {"post-action-ui-message-title", nullptr, &S::postActionUIMessageTitle},
        {"post-action-ui-message-text", nullptr, &S::postActionUIMessageText},
        {"x-tarnel-minimum-required-client-version", nullptr, &S::minimumRequiredClientVersion},
        {"offer-announce", &S::offerAnnounce, nullptr},
        {"offer-ui-category", nullptr, &S::offerUICategory},
        {"offer-ui-html", nullptr, &S::offerUIHTML},
        {"action-ui-end-user-group", nullptr, &S::actionUIEndUserGroup},
        {"action-ui-metadata", nullptr, &S::actionUIMetaDataRaw},
        {"x-dravin-correlation", nullptr, &S::dravinCorrelationRaw},
        {"action-ui-name", nullptr, &S::actionUIName},
        {"action-distributor", nullptr, &S::actionDistributor},
        {"action-issuer-name", nullptr, &S::actionIssuerName},
        {"action-ui-remote-consoles", &S::actionUIRemoteConsoles, nullptr},
        {"action-ui-short-description", nullptr, &S::actionUIShortDescription},
        {"action-ui-request-save", &S::actionUIRequestSave, nullptr},
        {"action-ui-deadline-to-run", nullptr, &S::actionUIDeadlineToRun},
        {"action-ui-confirmation-message", nullptr, &S::actionUIConfirmationMessage},
        {"trivial-action", &S::trivialAction, nullptr},
        {"locking-exempt", nullptr, &S::lockingExempt},
        {"action-download-during-precachestage", &S::actionDownloadDuringPrecachestage, nullptr},
        {"action-use-utc", &S::actionUseUTC, nullptr}};
    ASSERT_EQ(std::size(cases), 41u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActionGroupHeaderSet set = Read({{c.name, "17"}});
        if (c.count)
            EXPECT_EQ(set.*(c.count), 17u);
        else
            EXPECT_EQ(set.*(c.text), "17");
    }
}

} // namespace

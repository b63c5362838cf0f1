// Gather scheduling: the run gate, the due test of a site, the period grid, the back-off after
// failures, the action-site epoch and the synchronisation log lines. The clock and the time of day
// come from the test; text paths run under the C and C.UTF-8 locales.
#include "agent/control/gather/GatherSchedule.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/control/gather/tests/FakeGatherServices.h"

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Testing::ScopedLocale;
using Testing::TemporaryFolder;

// The four cases sit one second either side of the limits: 05:59:59 is refused, 06:00:00 and
// 22:00:00 are allowed, and 22:00:01 is refused.
TEST(GatherGateTest, UserPeriodBoundsAreInclusive) {
    struct Case {
        std::uint32_t secondsOfDay;
        bool allowed;
    };
    for (const Case& c : {Case{5 * 3600 + 59 * 60 + 59, false}, Case{6 * 3600, true},
                          Case{22 * 3600, true}, Case{22 * 3600 + 1, false}}) {
        // New services and a new manager for each case, so a last check kept by an earlier case
        // cannot bring the one-minute interval into the result.
        FakeGatherServices services;
        services.userPeriodOnly = true;
        services.secondsOfDay = c.secondsOfDay;
        GatherManager manager(&services);
        EXPECT_EQ(manager.TimeToCheckForAutomaticGather(false, services.now, false), c.allowed)
            << c.secondsOfDay;
        // A forced run ignores the period.
        EXPECT_TRUE(manager.TimeToCheckForAutomaticGather(true, services.now, false));
    }
}

TEST(GatherGateTest, RunsLessThanAMinuteApartNeedANonTimerRetry) {
    FakeGatherServices services;
    GatherManager manager(&services);
    manager.SetLastGatherCheck(services.now);
    // One second short of the minimum gap: 59 seconds are refused, 60 are accepted.
    const Instant later = services.now + TimeInterval(59 * cSecond);
    EXPECT_FALSE(manager.TimeToCheckForAutomaticGather(false, later, false));
    EXPECT_TRUE(manager.TimeToCheckForAutomaticGather(false, later, true));
    EXPECT_TRUE(manager.TimeToCheckForAutomaticGather(
        false, services.now + TimeInterval(60 * cSecond), false));
    // A clock set back does not block.
    EXPECT_TRUE(manager.TimeToCheckForAutomaticGather(
        false, services.now - TimeInterval(5 * cSecond), false));

    // TriggerNonTimerRetry lets the next automatic run past the interval: with no sites the run
    // starts and moves the last check to now.
    services.now = later;
    AuthenticationHandler auth;
    // The false return does not show whether the run started, so the last check is examined
    // instead. It is still 1000000, which means that the gate refused. After the trigger it
    // becomes 1000059.
    EXPECT_FALSE(manager.AutomaticGather(false, auth));
    EXPECT_EQ(manager.LastGatherCheck(), At(1000000));
    manager.TriggerNonTimerRetry();
    EXPECT_FALSE(manager.AutomaticGather(false, auth));
    EXPECT_EQ(manager.LastGatherCheck(), later);
}

TEST(GatherGateTest, ManualOnlyQuarantineAndClientReset) {
    FakeGatherServices services;
    GatherManager manager(&services);
    services.manualOnly = true;
    EXPECT_FALSE(manager.TimeToCheckForAutomaticGather(false, services.now, false));
    EXPECT_TRUE(manager.TimeToCheckForAutomaticGather(true, services.now, false));
    services.manualOnly = false;

    services.quarantine = true;
    // Quarantine holds back even a forced run, unlike the manual-only setting above. It also moves
    // the last check to now, so an ordinary run has to wait a minute from here.
    EXPECT_FALSE(manager.TimeToCheckForAutomaticGather(true, services.now, false));
    EXPECT_EQ(manager.LastGatherCheck(), services.now);
    EXPECT_EQ(services.agentLog.back(), "Postponing gather while quarantine mode is toggled.");
    services.quarantine = false;

    // Quarantine is switched off first, so the refusal and the log line below belong to the
    // pending reset.
    services.resetPending = true;
    EXPECT_FALSE(manager.TimeToCheckForAutomaticGather(true, services.now, false));
    EXPECT_EQ(services.agentLog.back(), "Skipping gather while client is resetting.");
}

TEST(GatherSiteScheduleTest, IntervalByScheduleOption) {
    SiteScheduleView site;
    // The two repeats differ, so the resulting interval shows which one was chosen.
    site.userRepeat = 3600;
    site.publisherRepeat = 86400;
    struct Case {
        std::uint32_t option;
        bool action, force;
        // nullopt means that there is no interval at all, so the site is not gathered on a
        // schedule. This is different from an interval of 0.
        std::optional<std::uint32_t> interval;
    };
    // Option 0 takes the publisher's repeat and option 1 the user's. Option 2 gives nothing,
    // except 1 second for an action site in a forced run. The unlisted option 7 falls back to the
    // publisher's repeat for an action site and gives nothing for another site, even when forced.
    for (const Case& c : {Case{0, false, false, 86400}, Case{1, false, false, 3600},
                          Case{2, false, false, std::nullopt}, Case{2, true, true, 1},
                          Case{2, true, false, std::nullopt}, Case{7, false, true, std::nullopt},
                          Case{7, true, false, 86400}}) {
        site.scheduleOption = c.option;
        site.actionSite = c.action;
        EXPECT_EQ(GatherInterval(site, c.force), c.interval) << c.option << c.action << c.force;
    }
}

TEST(GatherSiteScheduleTest, DueTestCountsTheMultiplier) {
    SiteScheduleView site;
    site.lastGatherBase = At(1000);
    EXPECT_FALSE(GatherDue(site, 100, At(1099)));
    EXPECT_TRUE(GatherDue(site, 100, At(1100)));
    // The multiplier adds to the one interval that is counted anyway: with 2 the wait is 100 * (1
    // + 2) = 300 seconds, so the site becomes due at 1300 and not at 1200.
    site.intervalMultiplier = 2;
    EXPECT_FALSE(GatherDue(site, 100, At(1299)));
    EXPECT_TRUE(GatherDue(site, 100, At(1300)));
}

TEST(GatherSiteScheduleTest, NewBaseStaysOnTheGridUnlessMoreThanFivePeriodsWereMissed) {
    const Instant base = At(100000);
    // 1817 seconds hold three whole periods; the 17 left over are dropped, so the base stays a
    // multiple of 600 from the old one.
    EXPECT_EQ(NewGatherBase(base, 600, base + TimeInterval((3 * 600 + 17) * cSecond)),
              base + TimeInterval(3 * 600 * cSecond));
    // One second before the sixth period is complete, five whole periods still count as within the
    // limit.
    EXPECT_EQ(NewGatherBase(base, 600, base + TimeInterval((5 * 600 + 599) * cSecond)),
              base + TimeInterval(5 * 600 * cSecond));
    // Seven whole periods are too many, so the grid is given up and the base becomes now,
    // including the 5 odd seconds.
    const Instant sevenBehind = base + TimeInterval((7 * 600 + 5) * cSecond);
    EXPECT_EQ(NewGatherBase(base, 600, sevenBehind), sevenBehind);
    // A zero interval (a site with no repeat) takes now rather than dividing by it.
    EXPECT_EQ(NewGatherBase(base, 0, sevenBehind), sevenBehind);
}

// The delay grows in steps of 1, 5 and 30 minutes and stays at 30. A count of 0 is treated like a
// first failure, so a delay of zero does not occur.
TEST(GatherSiteScheduleTest, FailuresBackOff) {
    EXPECT_EQ(FailureDelaySeconds(0), 60u);
    EXPECT_EQ(FailureDelaySeconds(1), 60u);
    EXPECT_EQ(FailureDelaySeconds(2), 300u);
    EXPECT_EQ(FailureDelaySeconds(3), 1800u);
    EXPECT_EQ(FailureDelaySeconds(40), 1800u);
}

TEST(GatherSiteScheduleTest, FarNotBeforeIsPulledToNowPlusOneSecond) {
    const Instant now = At(500000);
    const Instant twoHours = now + TimeInterval(7200 * cSecond);
    SiteScheduleView site;
    site.notBefore = twoHours;
    EXPECT_TRUE(HeldByNotBefore(site, now));
    EXPECT_EQ(PulledBackNotBefore(twoHours, now), now + TimeInterval(cSecond));
    // Within 30 minutes it stays.
    const Instant soon = now + TimeInterval(1800 * cSecond);
    // Exactly 1800 seconds ahead is left alone, so the limit itself still belongs to the permitted
    // range.
    EXPECT_EQ(PulledBackNotBefore(soon, now), soon);
    // A non-timer retry passes it once.
    site.nonTimerRetry = true;
    // The not-before time is still two hours away; the flag alone lets the site through.
    EXPECT_FALSE(HeldByNotBefore(site, now));
}

// Fixture for the epoch and log-line tests. The temporary folder plays the part of the gather
// stage, and each test builds its own manager and services, so nothing has to be restored
// afterwards.
class GatherEpochTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(locale_.Use(GetParam())) << GetParam(); }
    void WriteEpoch(const std::string& bytes) {
        // Truncates the earlier epoch file and closes the new one at the end of the statement, so
        // the manager reads just these bytes. Binary mode keeps the line ends as given.
        std::ofstream(folder_.Path() + "/ActionSiteEpoch.txt", std::ios::binary | std::ios::trunc)
            << bytes;
    }
    FileLocation Folder() const { return FileLocation(StdToUTF8Ref(folder_.Path())); }

    ScopedLocale locale_;
    TemporaryFolder folder_;
};

TEST_P(GatherEpochTest, FirstLineKeepsItsCarriageReturn) {
    // The line is cut at the line feed alone, so a file with CR LF line ends leaves a carriage
    // return in the result. Text without a line feed is taken whole.
    EXPECT_EQ(EpochFirstLine("E1\r\nrest"), "E1\r");
    EXPECT_EQ(EpochFirstLine("E1\nrest"), "E1");
    EXPECT_EQ(EpochFirstLine("E1"), "E1");
    EXPECT_EQ(EpochFirstLine(""), "");
}

TEST_P(GatherEpochTest, SameTextIsNoChangeAnotherResetsSoftly) {
    FakeGatherServices services;
    GatherManager manager(&services);
    WriteEpoch("E1\r\n");
    // Nothing is stored yet, so the first epoch is saved without a reset.
    EXPECT_FALSE(manager.ResetIfEpochChanged(Folder()));
    EXPECT_EQ(services.storedEpoch, std::optional<std::string>("E1\r"));
    // Differs from the stored text in letter case and in what follows the first line. Neither
    // counts as a change.
    WriteEpoch("e1\r\nmore");
    EXPECT_FALSE(manager.ResetIfEpochChanged(Folder()));
    EXPECT_EQ(services.softResets, 0);
    WriteEpoch("E2\r\n");
    EXPECT_TRUE(manager.ResetIfEpochChanged(Folder()));
    EXPECT_EQ(services.softResets, 1);
    EXPECT_EQ(services.storedEpoch, std::optional<std::string>("E2\r"));
    EXPECT_EQ(services.agentLog.back(), "Action site epoch changed, starting client reset");
    // One purge per call, whether or not the epoch changed.
    EXPECT_EQ(services.purges, 3);
}

// A gather whose stage holds no epoch file (the action site's files were current already, so
// nothing was staged) tells nothing of the epoch: the stored one stays and nothing is reset.
TEST_P(GatherEpochTest, AStageWithoutTheEpochFileChangesNothing) {
    FakeGatherServices services;
    GatherManager manager(&services);
    services.storedEpoch = "E1\r";
    EXPECT_FALSE(manager.ResetIfEpochChanged(Folder()));
    EXPECT_EQ(services.storedEpoch, std::optional<std::string>("E1\r"));
    EXPECT_EQ(services.softResets, 0);
    // The purge is done even though there was no epoch file to read.
    EXPECT_EQ(services.purges, 1);
}

TEST_P(GatherEpochTest, SynchronizationLogLines) {
    FakeGatherServices services;
    GatherManager manager(&services);
    const URL gatherUrl(U8("http://relay:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe?url=x"));
    manager.LogSynchronization("actionsite", "1", "http://relay:52311/sites/actionsite",
                               TransportStatus::Success(), gatherUrl, false);
    EXPECT_EQ(services.agentLog.back(), "Successful Synchronization with site 'actionsite' "
                                        "(version 1) - 'http://relay:52311/sites/actionsite'");
    // The gather URL goes to the debug log, while the agent log line above carries the site's own
    // URL.
    EXPECT_NE(services.debugLog.back().find(UTF8ToStd(gatherUrl.UText())), std::string::npos);

    manager.LogSynchronization(
        "actionsite", "1", "http://relay:52311/sites/actionsite",
        TransportStatus(TransportStatus::StatusServerNotAvailable, U8("500")), gatherUrl, false);
    EXPECT_EQ(services.agentLog.back().rfind("FAILED to Synchronize - ", 0), 0u)
        << services.agentLog.back();
    // The detail text of the status is carried into the log line after a dash.
    EXPECT_NE(services.agentLog.back().find(" - 500"), std::string::npos);
}

TEST_P(GatherEpochTest, NonAsciiLocatorIsLoggedPercentEncoded) {
    FakeGatherServices services;
    GatherManager manager(&services);
    const URL gatherUrl(U8("http://relay/g"));
    // The accented e is given as raw UTF-8 bytes in both the name and the locator. The line keeps
    // them in the name and percent-encodes them in the locator.
    EXPECT_NO_THROW(manager.LogSynchronization("caf\xC3\xA9", "2", "http://relay/sites/caf\xC3\xA9",
                                               TransportStatus::Success(), gatherUrl, false));
    ASSERT_FALSE(services.agentLog.empty());
    EXPECT_EQ(services.agentLog.back(), "Successful Synchronization with site 'caf\xC3\xA9' "
                                        "(version 2) - 'http://relay/sites/caf%c3%a9'");
    // Plain ASCII passes unchanged: the space is not encoded, and the percent sign of an existing
    // escape is not encoded a second time.
    EXPECT_EQ(LoggableLocator("a b%20"), "a b%20");
}

INSTANTIATE_TEST_SUITE_P(Locales, GatherEpochTest, testing::Values("C", "C.UTF-8"));

} // namespace

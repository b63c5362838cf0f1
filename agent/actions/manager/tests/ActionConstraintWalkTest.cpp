// The constraint walk: every constraint in its order, the first failure stops the walk with its
// code and is recorded in the item's cached condition (the activation constraint as an
// activate-when condition with its content context), the action lock only for a "locking-exempt"
// value other than "1", and the self-service retry rule in place of the retry limit and delay.
#include "agent/actions/manager/ActionConstraintWalk.h"

#include "agent/actions/groups/TestConstraintCache.h"
#include "foundation/core/textview/StdTextViews.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

// Answers false for the relevance that contains `failing` (nothing: every relevance holds) and
// records every relevance it tests.
class ScriptedGuard : public GuardReceiverBase {
public:
    void Reset() override { text.clear(); }
    void ReceiveUTF8(const UStringRef<UTF8>& relevance) override { text += UTF8ToStd(relevance); }
    void Test() override { tested.push_back(text); }
    // The checks under test evaluate plainly; the other ways to evaluate count alike.
    void TestFingerprinted() override { Test(); }
    void Test(const GuardResult&) override { Test(); }
    bool IsRelevant() const override {
        return failing.empty() || text.find(failing) == std::string::npos;
    }
    std::string failing;
    std::string text;
    std::vector<std::string> tested;
};

// Headers that give every constraint a relevance of its own.
ActionGroupHeaderSet EveryConstraint() {
    ActionGroupHeaderSet headers;
    headers.actionActivationConstraint = "exists file \"activation\"";
    headers.actionTimeRange = "08:00:00-17:00:00";
    headers.actionStartTime = "1 Jan 2027 10:00:00 +0000";
    headers.actionActiveUserRequirement = "RequireUser";
    headers.actionRetryLimit = 3;
    headers.retryLimitPresent = true;
    headers.actionRetryDelay = "2 hours";
    headers.actionTryLimit = 4;
    headers.tryLimitPresent = true;
    headers.lockingExempt = "0";
    headers.minimumRequiredClientVersion = "9.5";
    return headers;
}

struct WalkCase {
    const char* failing; // a piece of the relevance that fails
    std::uint8_t code;
    std::size_t tested; // how many relevance tests ran
};

class ConstraintWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ConstraintWalkTest, StopsAtTheFirstFailureAndRecordsIt) {
    const WalkCase& c = GetParam();
    const ActionGroupHeaderSet headers = EveryConstraint();
    ScriptedGuard guard;
    guard.failing = c.failing;
    ConstraintWalk walk{guard, headers};
    walk.actionId = 8;
    walk.siteContext = "http://relay:52311/cgi-bin/site-a";
    walk.contentContext = "12";
    walk.userFromSessions = false;
    TestConstraint record;
    const ConstraintVerdict verdict = TestActionConstraints(walk, &record);
    EXPECT_EQ(verdict.code, c.code);
    EXPECT_EQ(verdict.holds, c.code == 0);
    EXPECT_EQ(guard.tested.size(), c.tested);
    if (c.code == 0) {
        EXPECT_FALSE(record.isSet);
        return;
    }
    EXPECT_TRUE(record.isSet);
    EXPECT_EQ(record.reason, c.code);
    EXPECT_EQ(record.actionId, 8u);
    EXPECT_EQ(record.subject, walk.siteContext);
    EXPECT_NE(record.relevance.find(c.failing), std::string::npos) << record.relevance;
    EXPECT_EQ(record.activateWhen, c.code == 1);
    EXPECT_EQ(record.originId, c.code == 1 ? 12u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Order, ConstraintWalkTest,
                         ::testing::Values(WalkCase{"exists file \"activation\"", 1, 1},
                                           WalkCase{"mod day >=", 2, 2},
                                           WalkCase{"apparent registration server time", 3, 3},
                                           WalkCase{"exists current user", 4, 4},
                                           WalkCase{"active count of action <= 3", 5, 5},
                                           WalkCase{"(120 * minute)", 6, 6},
                                           WalkCase{"first active count of action < 4", 7, 7},
                                           WalkCase{"locked of action lock state", 9, 8},
                                           WalkCase{"version of client", 11, 9},
                                           WalkCase{"", 0, 9}));

TEST(ConstraintWalk, TheActionLockIsTestedOnlyForALockingExemptValueOtherThanOne) {
    for (const char* exempt : {"", "1", "0", "yes"}) {
        SCOPED_TRACE(exempt);
        ActionGroupHeaderSet headers;
        headers.lockingExempt = exempt;
        ScriptedGuard guard;
        guard.failing = "locked of action lock state";
        ConstraintWalk walk{guard, headers};
        walk.userFromSessions = false;
        const bool tested = std::string(exempt) == "0" || std::string(exempt) == "yes";
        EXPECT_EQ(TestActionConstraints(walk, nullptr).code, tested ? 9u : 0u);
    }
}

TEST(ConstraintWalk, TheUserRequirementFromTheSessionsRecordsWhatItWaitsFor) {
    ActionGroupHeaderSet headers;
    headers.actionActiveUserRequirement = "RequireUser";
    headers.actionUIRemoteConsoles = 1;
    ScriptedGuard guard;
    ConstraintWalk walk{guard, headers};
    walk.actionId = 5;
    walk.logins = {[] { return false; }, [] { return false; }};
    TestConstraint record;
    const ConstraintVerdict verdict = TestActionConstraints(walk, &record);
    EXPECT_EQ(verdict.code, 4u);
    EXPECT_FALSE(verdict.holds);
    EXPECT_EQ(record.reason, 4u);
    EXPECT_EQ(record.subject, "RequireUser");
    EXPECT_EQ(record.remoteConsoles, 1u);
    EXPECT_FALSE(record.hasUserInterface);

    walk.logins = {[] { return true; }, [] { return false; }};
    EXPECT_EQ(TestActionConstraints(walk, nullptr).code, 0u);
}

TEST(ConstraintWalk, TheSelfServiceRetryRuleReplacesTheRetryLimitAndDelay) {
    ActionGroupHeaderSet headers = EveryConstraint();
    headers.lockingExempt.clear();
    ScriptedGuard guard;
    guard.failing = "active count of action = 0";
    ConstraintWalk walk{guard, headers};
    walk.userFromSessions = false;
    walk.selfServiceRetryRule = true;
    TestConstraint record;
    record.SetConstraint(1, 2, "x", "y");
    ConstraintVerdict verdict = TestActionConstraints(walk, &record);
    EXPECT_EQ(verdict.code, 6u);
    EXPECT_FALSE(verdict.holds);
    // Only emptied: the rule leaves no condition to watch.
    EXPECT_FALSE(record.isSet);
    for (const std::string& text : guard.tested) {
        EXPECT_EQ(text.find("active count of action <= "), std::string::npos) << text;
        EXPECT_EQ(text.find("(120 * minute)"), std::string::npos) << text;
    }

    // A retry asked for goes on with code 6 unless a later constraint fails.
    walk.retryRequested = true;
    guard.tested.clear();
    verdict = TestActionConstraints(walk, nullptr);
    EXPECT_EQ(verdict.code, 6u);
    EXPECT_TRUE(verdict.holds);
    EXPECT_EQ(guard.tested.size(), 7u);
    guard.failing = "version of client";
    verdict = TestActionConstraints(walk, nullptr);
    EXPECT_EQ(verdict.code, 11u);
    EXPECT_FALSE(verdict.holds);
}

} // namespace

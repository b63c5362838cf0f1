// The global check of fingerprints: dependency state, the weekly roll-over and the check
// without the expression.
#include "relevance/engine/fingerprint/InspectionFingerprint.h"

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/fingerprint/GlobalDependency.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"

#include <gtest/gtest.h>

namespace {

// Signed 64-bit copy, so the boundary moments below are worked out in signed arithmetic, one unit
// on either side of a roll-over.
constexpr std::int64_t week = static_cast<std::int64_t>(fingerprintWeek);

// State the test dependency reports. Only its low byte counts, because ZoneFingerprint narrows it
// to unsigned char.
int zoneState = 0;
const InspectorContext* contextSeen = nullptr;

// Runs whenever the zone dependency is fingerprinted, both while recording and while checking, and
// notes which inspector context was installed at that moment.
void ZoneFingerprint(Fingerprinter& f) {
    contextSeen = Get_Generic_Inspector_Context();
    f.AccumulateConstant(static_cast<unsigned char>(zoneState));
}

class TimeZoneDependency : public testing::Test {
protected:
    void SetUp() override {
        zoneState = 0;
        Register_Global_Dependency(&zone, GlobalDependencyRegistrationBlock::size,
                                   "TimeZoneDependency", &ZoneFingerprint);
    }
    // Builds a fingerprint as if an expression had used the zone dependency in its present state.
    // The check starts at 0 and is filled in last, because it is computed from the bits and sum
    // already stored.
    InspectionFingerprint Recorded(std::uint32_t sum) const {
        Fingerprinter f;
        Fingerprint_Global(&f, &zone);
        InspectionFingerprint fingerprint{1, sum, f.Bits(), 0};
        fingerprint.check = FingerprintGlobalBits(fingerprint.bits, fingerprint.sum);
        return fingerprint;
    }

    GlobalDependencyRegistrationBlock zone;
};

struct TestContext : InspectorContext {};

} // namespace

TEST(TimeDependentPart, CountsWeeksFromAMomentChosenByTheLowTenBits) {
    struct Case {
        std::uint32_t x;
        std::int64_t now;
        std::uint32_t expected;
    };
    // The low ten bits of x give a lead in 1/1024ths of a week, added to now before whole weeks
    // are counted. With x = 512 and now = week / 2, the two halves make one full week, hence 1;
    // one unit earlier it is still 0.
    const Case cases[] = {
        {0, 0, 0},           {0, week - 1, 0},
        {0, week, 1},        {512, week / 2 - 1, 0}, // half a week ahead
        {512, week / 2, 1},  {0x400, week - 1, 0},   // bit 10 and above play no part
        {1023, 3 * week, 3}, // 1023/1024 of a week ahead, not yet a fourth week
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeDependentPart(c.x, Instant(c.now)), c.expected) << c.x << " " << c.now;
}

TEST(TimeDependentPart, SumsDifferingInTheLowBitsRollOverAtDifferentMoments) {
    // For 768 the lead is three quarters of a week, so these moments act as 11 weeks minus 1 and
    // 11 weeks plus 1, giving 10 and 11.
    const Instant before(10 * week + week / 4 - 1);
    const Instant after(10 * week + week / 4 + 1);
    // 768/1024 of a week ahead: rolls over a quarter into the week
    EXPECT_NE(TimeDependentPart(768, before), TimeDependentPart(768, after));
    // no offset: the same week on both sides
    EXPECT_EQ(TimeDependentPart(0, before), TimeDependentPart(0, after));
}

TEST_F(TimeZoneDependency, CheckAddsTheDependencyStateItsNameAndTheWeek) {
    const Instant now(5 * week);
    Fingerprinter global;
    // Repeats by hand what the check accumulates: first the state byte written by ZoneFingerprint,
    // then the registered name. The order matters for the sum.
    global.AccumulateConstant(0);
    global.Accumulate(ConstData("TimeZoneDependency"));
    const std::uint32_t total = 100 + global.Sum();
    // The total picks its own roll-over moment, since it is also the first argument of
    // TimeDependentPart. At exactly 5 weeks the lead stays below one week, so the part added is 5
    // whatever the total is.
    EXPECT_EQ(FingerprintGlobalBits(1, 100, now), total + TimeDependentPart(total, now));
    // bit 31 (content) and bits without a dependency add nothing
    EXPECT_EQ(FingerprintGlobalBits(1 | Fingerprinter::contentBit | (1u << 30), 100, now),
              FingerprintGlobalBits(1, 100, now));
}

TEST_F(TimeZoneDependency, SeemsUnchangedUntilTheDependencyChanges) {
    const InspectionFingerprint fingerprint = Recorded(77);
    EXPECT_TRUE(Fingerprint_Seems_Unchanged(&fingerprint, nullptr));
    // Asking twice shows that a check leaves the recorded fingerprint and the dependency as they
    // were.
    EXPECT_TRUE(Fingerprint_Seems_Unchanged(&fingerprint, nullptr));
    zoneState = 1;
    EXPECT_FALSE(Fingerprint_Seems_Unchanged(&fingerprint, nullptr));
    // Going back to the old state matches again: the check compares values and does not remember
    // that a change happened in between.
    zoneState = 0;
    EXPECT_TRUE(Fingerprint_Seems_Unchanged(&fingerprint, nullptr));
}

TEST_F(TimeZoneDependency, ChecksRunWithTheGivenContextInstalled) {
    const InspectionFingerprint fingerprint = Recorded(0);
    TestContext context;
    // Recorded has already run ZoneFingerprint, so the pointer is cleared to make sure the value
    // tested below comes from the check itself.
    contextSeen = nullptr;
    EXPECT_TRUE(Fingerprint_Seems_Unchanged(&fingerprint, &context));
    EXPECT_EQ(contextSeen, &context);
    EXPECT_EQ(Get_Generic_Inspector_Context(), nullptr);
}

TEST_F(TimeZoneDependency, ARenumberedRegistryMakesTheFingerprintChange) {
    const InspectionFingerprint fingerprint = Recorded(0);
    GlobalDependencyRegistrationBlock earlier;
    Register_Global_Dependency(&earlier, GlobalDependencyRegistrationBlock::size, "Action",
                               nullptr);
    // zoneState is still 0 here, so the changed answer comes from the extra registration alone.
    EXPECT_FALSE(Fingerprint_Seems_Unchanged(&fingerprint, nullptr));
}

TEST(FingerprintSeemsUnchanged, AnswersWithoutTheExpressionWhereItCan) {
    const InspectionFingerprint empty = InspectionFingerprint::Empty();
    const InspectionFingerprint opaque = InspectionFingerprint::Opaque();
    // A path is present, yet the content bit alone is enough for the answer to be false.
    const InspectionFingerprint content{1, 5, Fingerprinter::contentBit, 0};
    const InspectionFingerprint noPath{0, 5, 0, 0};
    EXPECT_TRUE(Fingerprint_Seems_Unchanged(&empty, nullptr));
    EXPECT_FALSE(Fingerprint_Seems_Unchanged(&opaque, nullptr));
    EXPECT_FALSE(Fingerprint_Seems_Unchanged(&content, nullptr));
    EXPECT_FALSE(Fingerprint_Seems_Unchanged(&noPath, nullptr));
}

TEST(InspectionFingerprint, UsableWhenAPathWasRecordedOrNothingAtAll) {
    EXPECT_TRUE(InspectionFingerprint::Empty().IsUsable());
    EXPECT_FALSE(InspectionFingerprint::Opaque().IsUsable());
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_TRUE((InspectionFingerprint{3, 1, 1, 1}.IsUsable()));
}

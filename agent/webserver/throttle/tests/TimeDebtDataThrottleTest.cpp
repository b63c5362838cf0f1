// The pacer: its start, the bounds of its debt, the payment of a debt, the burst size shrinking
// after short writes and growing after quick ones, split bursts and the bandwidth floor; and the
// arithmetic of bandwidths.
#include "agent/webserver/throttle/TimeDebtDataThrottle.h"

#include "agent/webserver/throttle/tests/ThrottleTestClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using ThrottleTest::cSecond;
using ThrottleTest::Us;

// Prices every burst with the debt the test sets, and counts the calls.
struct FixedPolicy : TimeDebtPolicy {
    // Nothing here looks at the time or the byte counts the pacer passes, so what a burst costs
    // depends on the test alone, and zero until the test sets it.
    void StartDebt() override { ++starts; }
    TimeDebt DebtIncurred(TimeMark, std::uint32_t, std::uint32_t) override { return debt; }
    void EndDebt() override { ++ends; }
    TimeDebt debt;
    int starts = 0;
    int ends = 0;
};

class TimeDebtDataThrottleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The start is put 1000 s into the test clock, before the throttle starts, so the first
        // allowed burst has a known time to compare with.
        ThrottleTest::SetNow(1000 * cSecond);
        throttle.SetClock(&ThrottleTest::Clock);
        throttle.SetPolicy(&policy);
        throttle.StartThrottle();
    }

    // Writes `sent` of what the pacer offers at the time it allows.
    void Write(std::uint32_t sent) {
        // Each burst is recorded at the very moment the pacer allows it, so tests run through long
        // waits without moving the clock. The size on offer is read before the write is recorded,
        // and a write below it leaves the rest of the burst on offer.
        const TimeMark when = throttle.TimeForBurst();
        throttle.RecordBurst(when, sent, throttle.SizeOfBurst());
    }

    FixedPolicy policy;
    TimeDebtDataThrottle throttle;
};

TEST(ThrottleValuesTest, BandwidthArithmetic) {
    EXPECT_EQ(Bandwidth(1000, Us(cSecond)).BytesPerMicrosecond(), 0.001);
    EXPECT_EQ(Bandwidth(5, Us(0)).BytesPerMicrosecond(), 5.0) << "0 counts as 1 microsecond";
    EXPECT_LT(Bandwidth(5, Us(-1)), Bandwidth());
    // 0.001 bytes per microsecond over 2,500,000 microseconds is 2500 bytes; a negative rate
    // yields 0 and a product beyond 64 bits sticks at the maximum instead of wrapping.
    EXPECT_EQ(Bandwidth(0.001) * Us(2500000), 2500u);
    EXPECT_EQ(Bandwidth(-1.0) * Us(10), 0u);
    EXPECT_EQ(Bandwidth(1e30) * Us(cSecond), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(2048 / Bandwidth(0.001), Us(2048000));
    EXPECT_EQ(1 / Bandwidth(0.3), Us(3)) << "truncated";
    EXPECT_EQ(1 / Bandwidth(), TimeInterval::Greatest());
    EXPECT_EQ(~0ull / Bandwidth(1e-30), TimeInterval::Greatest());
    // The constant is that of a 15 s half-life: -ln 2 / 15,000,000, negative because debt shrinks.
    EXPECT_NEAR(DecayConstant(Us(15000000)), -std::log(2.0) / 15e6, 1e-20);
    // 15,000,000 / ln 2 is about 21,640,426, and 0.9 of that is 19,476,383, the ceiling the
    // decaying debt meets in the tests below.
    EXPECT_EQ(MaximumDebt(10.0, DecayConstant(Us(15000000))), Us(19476383));
}

TEST_F(TimeDebtDataThrottleTest, AFirstBurstOf2048AtOnce) {
    EXPECT_EQ(throttle.SizeOfBurst(), 2048u);
    EXPECT_EQ(throttle.TimeForBurst(), TimeMark(1000 * cSecond));
    EXPECT_EQ(policy.starts, 1);
    throttle.StopThrottle();
    EXPECT_EQ(policy.ends, 1);
}

TEST_F(TimeDebtDataThrottleTest, TheDebtStaysWithinItsBounds) {
    throttle.AddDebt({Us(cSecond), Us(0)});
    // The fixed part falls to 1 - 3 = -2 s. It is held at 0 and the surplus 2 s is taken from the
    // decaying part: 5 - 2 = 3 s.
    throttle.AddDebt({Us(-3 * cSecond), Us(5 * cSecond)});
    EXPECT_EQ(throttle.Debt(), (TimeDebt{Us(0), Us(3 * cSecond)}));
    // The sums would be 12 s and 28 s, so both parts are cut to their ceilings.
    throttle.AddDebt({Us(12 * cSecond), Us(25 * cSecond)});
    EXPECT_EQ(throttle.Debt(), (TimeDebt{Us(10 * cSecond), Us(19476383)}));
    // The surplus of 20 s exceeds the decaying 19.48 s, so both parts end at 0.
    throttle.AddDebt({Us(-30 * cSecond), Us(0)});
    EXPECT_EQ(throttle.Debt(), (TimeDebt{Us(0), Us(0)})) << "no credit is kept";
}

TEST_F(TimeDebtDataThrottleTest, ThePaymentOfADebt) {
    throttle.AddDebt({Us(0), Us(10 * cSecond)});
    EXPECT_EQ(throttle.DebtPayment(), Us(0)) << "decaying debt alone never delays";
    throttle.AddDebt({Us(cSecond), Us(-10 * cSecond)});
    EXPECT_EQ(throttle.DebtPayment(), Us(cSecond));

    throttle.AddDebt({Us(0), Us(10 * cSecond)});
    const double wait = double(throttle.DebtPayment().Microseconds());
    EXPECT_GT(wait, 1e6);
    EXPECT_LT(wait, 11e6);
    // Decaying debt shrinks while the pacer waits, so the wait appears on both sides: w = 1 + 10 *
    // (1 - 2^(-w / 15)) in seconds, which settles near 1.8 s. The result is checked against its
    // own equation, within 10 microseconds.
    const double fixedPoint = 1e6 + 10e6 * (1 - std::pow(2.0, -wait / 15e6));
    EXPECT_NEAR(wait, fixedPoint, 10.0);

    // The decaying 10 s is ignored in the payment, which leaves the fixed 1 s.
    throttle.SetDecayingDebtEnabled(false);
    EXPECT_EQ(throttle.DebtPayment(), Us(cSecond));
}

TEST_F(TimeDebtDataThrottleTest, TheTwentiethShortWriteOfTheLargestSizeHalvesTheBurst) {
    // Twenty quick whole bursts: 4096.
    for (int i = 0; i < 20; ++i)
        Write(2048);
    ASSERT_EQ(throttle.BurstSize(), 4096u);
    // Short writes of 3000, each burst finished by a second write: other sizes do not count.
    for (int i = 0; i < 19; ++i) {
        // Of 4096 bytes, 3000 leave 1096, and the 100 after them leave 996 to finish the burst.
        // Only the 3000 is the largest short write, so each round adds one to the count.
        Write(3000);
        Write(100);
        ASSERT_EQ(throttle.SizeOfBurst(), 996u);
        Write(996);
    }
    EXPECT_EQ(throttle.BurstSize(), 4096u);
    Write(3000);
    EXPECT_EQ(throttle.BurstSize(), 2048u);
    EXPECT_EQ(throttle.LargestBurstSize(), 2048u) << "the ceiling came down";
    // This finishes the 4096 burst begun by the last 3000, so that the writes below are whole
    // bursts of 2048. A hundred of them is five times the twenty that would otherwise double the
    // size.
    Write(1096);
    for (int i = 0; i < 100; ++i)
        Write(2048);
    EXPECT_EQ(throttle.BurstSize(), 2048u) << "never above the ceiling again";
}

TEST_F(TimeDebtDataThrottleTest, ALargerWriteRestartsTheCount) {
    for (int i = 0; i < 20; ++i)
        Write(2048);
    for (int i = 0; i < 19; ++i) {
        Write(3000);
        Write(1096);
    }
    // 3500 replaces 3000 as the largest short write and starts a new count. The 19 writes of 3000
    // that follow bring their total to 38, yet none of them counts toward halving.
    Write(3500);
    Write(596);
    for (int i = 0; i < 19; ++i) {
        Write(3000);
        Write(1096);
    }
    EXPECT_EQ(throttle.BurstSize(), 4096u) << "3000 is no longer the largest write";
}

TEST_F(TimeDebtDataThrottleTest, QuickWholeBurstsDoubleTheBurstUpToTheLargest) {
    for (int i = 0; i < 19; ++i)
        Write(2048);
    EXPECT_EQ(throttle.BurstSize(), 2048u);
    Write(1000); // neither counts nor resets
    Write(1048);
    Write(2048);
    EXPECT_EQ(throttle.BurstSize(), 4096u);
    // From 4096, eight doublings of twenty bursts each reach 1,048,576 after 160 writes; the other
    // 240 show that the size stops there.
    for (int i = 0; i < 20 * 20; ++i)
        Write(throttle.BurstSize());
    EXPECT_EQ(throttle.BurstSize(), 1048576u);

    // A burst that costs 50 ms or more does not count.
    TimeDebtDataThrottle slow;
    FixedPolicy costly;
    costly.debt = {Us(50000), Us(0)};
    slow.SetClock(&ThrottleTest::Clock);
    slow.SetPolicy(&costly);
    slow.StartThrottle();
    // Forty bursts are twice what doubling needs, so the unchanged size comes from their 50 ms
    // cost and not from too few of them.
    for (int i = 0; i < 40; ++i)
        slow.RecordBurst(slow.TimeForBurst(), 2048, slow.SizeOfBurst());
    EXPECT_EQ(slow.BurstSize(), 2048u);
}

TEST_F(TimeDebtDataThrottleTest, ASplitBurstWaitsAtLeastTheShortestPause) {
    const TimeMark first = throttle.TimeForBurst();
    Write(1000);
    EXPECT_EQ(throttle.SizeOfBurst(), 1048u);
    // The policy charges nothing here, so the 50 ms comes only from the burst being split.
    EXPECT_GE(throttle.TimeForBurst() - first, Us(50000));
    policy.debt = {Us(200000), Us(0)};
    const TimeMark second = throttle.TimeForBurst();
    // 48 of the remaining 1048 bytes leave the burst split still. The wait is the larger of 50 ms
    // and 200 ms, not their sum.
    Write(48);
    EXPECT_EQ(throttle.TimeForBurst() - second, Us(200000)) << "a longer payment is kept";
}

TEST_F(TimeDebtDataThrottleTest, TheBandwidthFloorIsAlwaysGranted) {
    policy.debt = {Us(5 * cSecond), Us(0)};
    throttle.SetMinimumBandwidth(Bandwidth(1000, Us(cSecond)));
    const TimeMark when = throttle.TimeForBurst();
    throttle.RecordBurst(when, 2048, 2048);
    // At 1000 bytes a second, 2048 bytes take 2.048 s, which caps the 5 s payment.
    EXPECT_EQ(throttle.TimeForBurst() - when, Us(2048000));
    // Without a floor the whole payment.
    throttle.SetMinimumBandwidth(Bandwidth());
    const TimeMark next = throttle.TimeForBurst();
    throttle.RecordBurst(next, 2048, 2048);
    // 5 - 2.048 = 2.952 s were still owed, and the new burst adds 5 s: 7.952 s.
    EXPECT_EQ(throttle.TimeForBurst() - next, Us(7952000))
        << "what the shorter wait left unpaid stays owed";
}

TEST_F(TimeDebtDataThrottleTest, ElapsedTimePaysTheDebt) {
    policy.debt = {Us(cSecond), Us(0)};
    const TimeMark start = throttle.TimeForBurst();
    throttle.RecordBurst(start, 2048, 2048);
    // The second burst must cost nothing, so that what remains is the first debt less the elapsed
    // time: 1 - 0.4 = 0.6 s, due at the same moment as before.
    policy.debt = {};
    throttle.RecordBurst(Later(start, Us(400000)), 2048, 2048);
    EXPECT_EQ(throttle.Debt().fixed, Us(600000));
    EXPECT_EQ(throttle.TimeForBurst(), Later(start, Us(cSecond)));
}

} // namespace

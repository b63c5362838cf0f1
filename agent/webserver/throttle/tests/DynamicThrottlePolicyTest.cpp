// The dynamic policy: its settings, its price before any report, reports that match no burst,
// lateness charged with the next burst, the cap of the lateness penalty, the latency bound, the
// transit comparison, the capacity estimate and the bounded burst queue.
#include "agent/webserver/throttle/DynamicThrottlePolicy.h"

#include "agent/webserver/throttle/tests/ThrottleTestClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using ThrottleTest::cSecond;
using ThrottleTest::Us;

Bandwidth PerSecond(std::uint64_t bytes) {
    return Bandwidth(bytes, Us(cSecond));
}

class DynamicThrottlePolicyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThrottleTest::SetNow(0);
        policy.StartDebt();
        policy.Start();
    }
    // A burst of `sent` bytes written whole at `at` (from the start).
    TimeDebt Send(std::uint32_t sent, std::int64_t at) {
        ThrottleTest::SetNow(at);
        return policy.DebtIncurred(TimeMark(at), sent, sent);
    }
    // A report of `size` bytes from `position`, arriving at `arrival` on the peer's clock and
    // read at `now`.
    void Report(std::uint64_t position, std::uint64_t size, std::int64_t arrival,
                std::int64_t now) {
        ThrottleTest::SetNow(now);
        policy.ReceiveArrivalTime(position, size, Us(arrival));
    }

    DynamicThrottlePolicy policy{nullptr, &ThrottleTest::Clock};
};

TEST_F(DynamicThrottlePolicyTest, SettingsAndTheirBounds) {
    EXPECT_EQ(policy.MaximumBandwidth(), Bandwidth(18446744073709551615ull, Us(cSecond)));
    policy.SetMaximumBandwidth(PerSecond(50));
    EXPECT_DOUBLE_EQ(policy.MaximumBandwidth().BytesPerMicrosecond() * 1e6, 102.4);
    policy.SetMaximumBandwidth(PerSecond(5000));
    EXPECT_EQ(policy.MaximumBandwidth(), PerSecond(5000));
    const struct {
        double load, stored;
    } loads[] = {{0.0, 0.001}, {2.5, 1.0}, {std::nan(""), 0.001}, {0.25, 0.25}, {-1.0, 0.001}};
    for (const auto& c : loads) {
        policy.SetTargetLoad(c.load);
        EXPECT_EQ(policy.TargetLoad(), c.stored) << c.load;
    }
}

TEST_F(DynamicThrottlePolicyTest, BeforeAnyReportPlainRateLimiting) {
    policy.SetMaximumBandwidth(PerSecond(10000));
    policy.SetTargetLoad(0.5);
    EXPECT_EQ(policy.TargetBandwidth(), PerSecond(10000));
    EXPECT_EQ(policy.DebtForDataInTransit(1u << 30), TimeDebt{});
    EXPECT_EQ(policy.DebtForStalling(), TimeDebt{});
    EXPECT_EQ(Send(10000, 0), (TimeDebt{Us(cSecond), Us(0)}));
    EXPECT_EQ(Send(10000, 100 * 3600 * cSecond), (TimeDebt{Us(cSecond), Us(0)}))
        << "no stalling without reports";
}

TEST_F(DynamicThrottlePolicyTest, UnsentDataOfAShortWrite) {
    policy.SetMaximumBandwidth(PerSecond(1000));
    Send(2000, 0);
    // 500 of 2000 offered: the burst time fixed, the missing part decaying, and a hundred burst
    // times more because at least half was refused.
    ThrottleTest::SetNow(10);
    EXPECT_EQ(policy.DebtForUnsentData(500, 1500),
              (TimeDebt{Us(2 * cSecond), Us(1500000 + 200 * cSecond)}));
    EXPECT_EQ(policy.DebtForUnsentData(1500, 500), (TimeDebt{Us(2 * cSecond), Us(500000)}));
    EXPECT_EQ(policy.DebtForUnsentData(2000, 10), TimeDebt{}) << "the largest burst itself";
    EXPECT_EQ(policy.DebtForUnsentData(500, 0), TimeDebt{});
}

TEST_F(DynamicThrottlePolicyTest, ReportsThatMatchNoBurstOnlyMoveTheAcknowledgement) {
    Send(1000, 0);
    Send(1000, 1000);
    const Bandwidth estimate = policy.BandwidthEstimate();
    const std::uint64_t capacity = policy.CapacityEstimate();
    const struct {
        std::uint64_t position, size;
    } reports[] = {{0, 0}, {2000, 10}, {900, 200}, {5000, 1}};
    for (const auto& r : reports) {
        Report(r.position, r.size, 10000, 20000);
        EXPECT_EQ(policy.BytesAcknowledged(), r.position + r.size);
        EXPECT_EQ(policy.BandwidthEstimate(), estimate);
        EXPECT_EQ(policy.CapacityEstimate(), capacity);
        EXPECT_EQ(policy.LateDebt(), TimeDebt{});
        EXPECT_EQ(policy.Transits().RoundTripLatencyBound(), Us(3600 * cSecond));
    }
}

TEST_F(DynamicThrottlePolicyTest, LatenessIsChargedWithTheBurstAfterTheNextFirstReport) {
    policy.SetMaximumBandwidth(PerSecond(1000000));
    // Burst 0 arrives quickly; burst 1 much later than its best.
    Send(6400, 0);
    Report(0, 6400, 1000000, 20000);
    EXPECT_EQ(policy.LateDebt(), TimeDebt{});
    Send(6400, 30000);
    Report(6400, 6400, 1000000 + 30000 + 5 * cSecond, 30000 + 5 * cSecond + 10000);
    const TimeDebt late = policy.LateDebt();
    EXPECT_GT(late.decaying, Us(0));
    EXPECT_EQ(late.fixed, Us(0));
    EXPECT_EQ(policy.PendingDebt(), TimeDebt{}) << "not yet: the burst may be reported again";
    // The first report of a later burst moves it; the next burst pays it.
    Send(6400, 6 * cSecond);
    Report(12800, 64, 1000000 + 6 * cSecond, 6 * cSecond + 10000);
    EXPECT_EQ(policy.PendingDebt(), late);
    policy.SetMaximumBandwidth(PerSecond(18446744073709551615ull));
    const TimeDebt charged = Send(64, 7 * cSecond);
    EXPECT_GE(charged.decaying, late.decaying);
    EXPECT_EQ(policy.PendingDebt(), TimeDebt{});
}

TEST_F(DynamicThrottlePolicyTest, TheLatenessPenaltyStopsAtTenBurstTimes) {
    policy.SetTargetLoad(0.5);
    // The least plausible bandwidth: 1024 bytes take a second.
    EXPECT_EQ(policy.DebtForLateData(1024, Us(cSecond / 2)), TimeDebt{});
    EXPECT_EQ(policy.DebtForLateData(1024, Us(cSecond)), (TimeDebt{Us(0), Us(4 * cSecond)}));
    const TimeDebt capped{Us(0), Us(400 * cSecond)};
    EXPECT_EQ(policy.DebtForLateData(1024, Us(100 * cSecond)), capped);
    EXPECT_EQ(policy.DebtForLateData(1024, Us(1000 * cSecond)), capped);
    EXPECT_EQ(policy.DebtForLateData(0, Us(100)), (TimeDebt{Us(0), Us(100 * 4)}))
        << "a burst time of at least one microsecond";
}

TEST(TransitHistoryTest, TheLatencyBoundNeedsBothDirections) {
    TransitHistory history(64);
    EXPECT_EQ(history.RoundTripLatencyBound(), Us(3600 * cSecond));
    history.RecordOutboundTransit(64, {Us(0), Us(5000)});
    EXPECT_EQ(history.RoundTripLatencyBound(), Us(3600 * cSecond));
    history.RecordInboundTransit({Us(5000), Us(7000)});
    EXPECT_EQ(history.RoundTripLatencyBound(), Us(7000));
    // Clocks that make the sum negative: at least 1 microsecond.
    TransitHistory skewed(64);
    skewed.RecordOutboundTransit(64, {Us(10000), Us(0)});
    skewed.RecordInboundTransit({Us(0), Us(5000)});
    EXPECT_EQ(skewed.RoundTripLatencyBound(), Us(1));
    skewed.Clear();
    EXPECT_EQ(skewed.RoundTripLatencyBound(), Us(3600 * cSecond));
    EXPECT_EQ(skewed.Granules(), 0u);
}

TEST(TransitHistoryTest, LatenessAgainstTheBestOfTheSameAmount) {
    TransitHistory history(64);
    EXPECT_EQ(history.RecordOutboundTransit(128, {Us(0), Us(1000)}), Us(0));
    EXPECT_EQ(history.RecordOutboundTransit(128, {Us(10), Us(1510)}), Us(500));
    // A smaller amount is measured against its own entry, which the larger one filled.
    EXPECT_EQ(history.RecordOutboundTransit(64, {Us(20), Us(1120)}), Us(100));
    EXPECT_EQ(history.Granules(), 3u);
    EXPECT_EQ(history.RecordInboundTransit({Us(0), Us(300)}), Us(0));
    EXPECT_EQ(history.RecordInboundTransit({Us(0), Us(350)}), Us(50));
}

TEST(TransitHistoryTest, IsBetter) {
    const TransitTime incumbent{Us(0), Us(1000)};
    EXPECT_TRUE(IsBetter(incumbent, TransitTime{}));
    EXPECT_FALSE(IsBetter(TransitTime{}, incumbent));
    EXPECT_TRUE(IsBetter({Us(2 * cSecond), Us(2 * cSecond + 2000)}, incumbent))
        << "1000 longer, 2 s later";
    EXPECT_FALSE(IsBetter({Us(cSecond / 2), Us(cSecond / 2 + 2000)}, incumbent))
        << "1000 longer, 0.5 s later";
    EXPECT_TRUE(IsBetter({Us(0), Us(999)}, incumbent));
    EXPECT_EQ((TransitTime{Us(10), Us(50)} - TransitTime{Us(0), Us(30)}), Us(10));
}

TEST_F(DynamicThrottlePolicyTest, TheCapacityEstimateNeverFallsBelow552) {
    EXPECT_EQ(policy.CapacityEstimate(), 1073741824u);
    Send(64, 0);
    Report(0, 64, 500, 1000);
    EXPECT_GE(policy.CapacityEstimate(), 552u);
    EXPECT_LT(policy.CapacityEstimate(), 1073741824u);
    // A fast path with a long return trip holds more.
    Send(64000, 2000);
    Report(64, 64000, 500 + 2000 + 1000, 2000 + 1000000);
    EXPECT_GE(policy.CapacityEstimate(), 552u);
}

TEST(DataBurstQueueTest, TheOldestGoesAtTheLimit) {
    DataBurstQueue queue(1024);
    for (std::uint64_t i = 0; i < 1025; ++i)
        queue.Push({i * 10, 10, Us(std::int64_t(i))});
    EXPECT_EQ(queue.Size(), 1024u);
    EXPECT_EQ(queue.Oldest().position, 10u);
    EXPECT_TRUE(queue.FindBurstContaining({0, 5, Us(0)}).IsNull()) << "the first is gone";
    EXPECT_EQ(queue.FindBurstContaining({25, 5, Us(0)}), (DataBurst{20, 10, Us(2)}));
    EXPECT_EQ(queue.Oldest().position, 20u) << "those before the report were dropped";
    EXPECT_TRUE(queue.FindBurstContaining({25, 10, Us(0)}).IsNull()) << "straddles two";
    EXPECT_TRUE(queue.FindBurstContaining({10250, 1, Us(0)}).IsNull()) << "past the newest";
    DataBurstQueue empty(4);
    EXPECT_TRUE(empty.FindBurstContaining({0, 1, Us(0)}).IsNull());
}

} // namespace

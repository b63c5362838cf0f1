// The trace of a transfer: inert without a sink, penalty lines for a second or more, the texts of
// debts, a summary every 5 seconds of transfer time, the end line.
#include "agent/webserver/throttle/DynamicThrottleLog.h"

#include "agent/webserver/throttle/tests/ThrottleTestClock.h"
#include "foundation/text/streams/DataReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ThrottleTest::cSecond;
using ThrottleTest::Us;

// Keeps the text and counts the calls.
struct TextSink : DataReceiver {
    void Start() override { ++starts; }
    void Receive(ConstData bytes) override {
        text.append(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
        ++receives;
    }
    void ReceiveEnd() override { ++ends; }
    using DataReceiver::Receive;
    // The text since the last call.
    std::string Take() {
        std::string taken;
        taken.swap(text);
        return taken;
    }
    std::string text;
    int starts = 0, receives = 0, ends = 0;
};

TEST(DynamicThrottleLogTest, TextsOfDebts) {
    EXPECT_EQ(TimeDebtToString({Us(5), Us(0)}), "5");
    EXPECT_EQ(TimeDebtToString({Us(5), Us(7)}), "5 +7");
    EXPECT_EQ(TimeDebtToString({Us(5), Us(-7)}), "5 -7");
    EXPECT_EQ(TimeDebtToString({Us(-5), Us(0)}), "-5");
    EXPECT_EQ(AccumulatedTimeDebtToString({1, 0, -2}), "1 +0 -2");
    EXPECT_EQ(AccumulatedTimeDebtToString({1, 3, 0}), "1 +3");
    EXPECT_EQ(AccumulatedTimeDebtToString({1, 0, 0}), "1");
    AccumulatedTimeDebt sum;
    sum += {Us(1), Us(2)};
    sum += {Us(3), Us(-4)};
    sum += {Us(0), Us(0)};
    EXPECT_EQ(AccumulatedTimeDebtToString(sum), "4 +2 -4");
    EXPECT_EQ(BandwidthToString(Bandwidth(2500, Us(cSecond))), "2500");
    EXPECT_EQ(BandwidthToString(Bandwidth(0.0000019)), "1") << "truncated";
}

TEST(DynamicThrottleLogTest, WithoutASinkNothingChanges) {
    DynamicThrottleLog log(nullptr);
    log.LogStart();
    log.LogSend({0, 4096, Us(6 * cSecond)});
    log.LogReceive(Us(0), {0, 100, Us(0)}, {});
    log.LogBandwidthChange(Bandwidth(5.0));
    log.LogCapacityChange(77);
    log.LogLatencyChange(Us(9));
    log.LogSendPenalty({Us(2 * cSecond), Us(0)}, 1);
    log.LogEnd();
    EXPECT_EQ(log.BytesSent(), 0u);
    EXPECT_EQ(log.BytesReceived(), 0u);
    EXPECT_EQ(log.LastBandwidth(), Bandwidth());
    EXPECT_EQ(log.LastCapacity(), 0u);
    EXPECT_EQ(log.LastLatency(), Us(0));
    EXPECT_EQ(log.Sending().fixed, 0);
}

TEST(DynamicThrottleLogTest, PenaltyLinesForASecondOrMore) {
    TextSink sink;
    DynamicThrottleLog log(&sink);
    log.LogStart();
    EXPECT_EQ(sink.starts, 1);
    EXPECT_EQ(sink.Take(), "\n---Transfer started---\n");
    log.LogSendPenalty({Us(999999), Us(-999999)}, 10);
    EXPECT_EQ(sink.Take(), "");
    EXPECT_EQ(log.Sending().fixed, 999999) << "counted all the same";
    log.LogSendPenalty({Us(1000000), Us(0)}, 10);
    EXPECT_EQ(sink.Take(), "\t\t\t\t\tpenalty 1000000 for 10 sent\n");
    log.LogUnsentPenalty({Us(0), Us(-1000000)}, 20);
    EXPECT_EQ(sink.Take(), "\t\t\t\t\tpenalty 0 -1000000 for 20 left unsent\n");
    log.LogInTransitPenalty({Us(1), Us(2000000)}, 30);
    EXPECT_EQ(sink.Take(), "\t\t\t\t\tpenalty 1 +2000000 for 30 still in transit\n");
    log.LogLatenessPenalty({Us(0), Us(3000000)}, 40, Us(-5));
    EXPECT_EQ(sink.Take(), "\t\t\t\t\tpenalty 0 +3000000 for 40 late by -5\n");
    const int before = sink.receives;
    log.LogStallingPenalty({Us(4000000), Us(0)});
    EXPECT_EQ(sink.Take(), "\t\t\t\t\tpenalty 4000000 for stalling\n");
    EXPECT_GT(sink.receives - before, 1) << "one call per piece";
}

TEST(DynamicThrottleLogTest, ASummaryEveryFiveSeconds) {
    TextSink sink;
    DynamicThrottleLog log(&sink);
    log.LogStart();
    sink.Take();
    log.LogBandwidthChange(Bandwidth(2000, Us(cSecond)));
    log.LogCapacityChange(65536);
    log.LogLatencyChange(Us(25000));
    log.LogSendPenalty({Us(100), Us(0)}, 1);
    log.LogUnsentPenalty({Us(1), Us(2)}, 1);
    log.LogInTransitPenalty({Us(3), Us(-4)}, 1);
    log.LogStallingPenalty({Us(5), Us(0)});
    log.LogLatenessPenalty({Us(0), Us(6)}, 1, Us(1));
    log.LogSend({0, 4000, Us(0)});
    log.LogReceive(Us(0), {0, 1000, Us(0)}, {});
    log.LogSend({4000, 6000, Us(4999999)});
    EXPECT_EQ(sink.Take(), "") << "one microsecond early";
    log.LogSend({10000, 2000, Us(5000000)});
    EXPECT_EQ(sink.Take(), "5000000\n"
                           "\tOutput rate: 2000 Bps (100%)\n"
                           "\tBytes outstanding: 11000 (5500000 microseconds)\n"
                           "\tBandwidth estimate: 2000 Bps\n"
                           "\tLatency estimate:   25000 microseconds\n"
                           "\tCapacity estimate:  65536 bytes\n"
                           "\tPenalty for sending:     100\n"
                           "\t            not sending: 1 +2\n"
                           "\t            fullness:    3 +0 -4\n"
                           "\t            stalling:    5\n"
                           "\t            lateness:    0 +6\n");
    // The interval starts again, with its penalties cleared.
    log.LogSend({12000, 1000, Us(9999999)});
    EXPECT_EQ(sink.Take(), "");
    log.LogSend({13000, 1000, Us(10000000)});
    EXPECT_NE(sink.Take().find("Penalty for sending:     0\n"), std::string::npos);
}

TEST(DynamicThrottleLogTest, TheEndLineCountsWholeMegabytes) {
    TextSink sink;
    DynamicThrottleLog log(&sink);
    log.LogStart();
    log.LogSend({0, 3 * 1048576 - 1, Us(0)});
    sink.Take();
    log.LogEnd();
    EXPECT_EQ(sink.Take(), "\n---Transfer ended.  2 megabytes sent.---\n");
    EXPECT_EQ(sink.ends, 1);
}

} // namespace

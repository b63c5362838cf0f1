// Reading the arrival-time back channel: a record whole and byte by byte, another version, the
// wrap of arrival times, consecutive positions, and what the peer side writes read back.
#include "agent/webserver/throttle/DynamicTransferThrottle.h"

#include "agent/net/relayio/ArrivalTimeWriter.h"
#include "agent/webserver/throttle/tests/ThrottleTestClock.h"
#include "foundation/text/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using Report = std::tuple<std::uint64_t, std::uint64_t, std::int64_t>;

struct Recorder : ArrivalTimeReceiver {
    void Start() override { ++starts; }
    void ReceiveArrivalTime(std::uint64_t position, std::uint64_t size,
                            TimeInterval arrival) override {
        reports.emplace_back(position, size, arrival.Microseconds());
    }
    void ReceiveEnd() override { ++ends; }
    std::vector<Report> reports;
    int starts = 0, ends = 0;
};

ConstData Bytes(const std::string& text) {
    return ConstData(text);
}

const std::string cOneRecord("\x00\x00\x00\x04\x00\x00\x0f\x42\x40", 9);

TEST(ArrivalTimeMakerTest, OneRecordWholeOrByteByByte) {
    Recorder whole;
    ArrivalTimeMaker maker(whole);
    maker.Start();
    maker.Receive(Bytes(cOneRecord));
    maker.ReceiveEnd();
    EXPECT_EQ(whole.reports, (std::vector<Report>{{0, 1024, 1000000}}));
    EXPECT_EQ(whole.starts, 1);
    EXPECT_EQ(whole.ends, 1);

    Recorder split;
    ArrivalTimeMaker byByte(split);
    byByte.Start();
    for (std::size_t i = 0; i < cOneRecord.size(); ++i) {
        byByte.Receive(ConstData());
        EXPECT_TRUE(split.reports.empty()) << i;
        byByte.Receive(Bytes(cOneRecord.substr(i, 1)));
    }
    EXPECT_EQ(split.reports, whole.reports);
}

TEST(ArrivalTimeMakerTest, AnotherVersionSwitchesTheReaderOff) {
    Recorder recorder;
    ArrivalTimeMaker maker(recorder);
    maker.Start();
    std::string stream = cOneRecord + cOneRecord.substr(1);
    stream[0] = '\x01';
    maker.Receive(Bytes(stream));
    maker.Receive(Bytes(cOneRecord));
    EXPECT_TRUE(recorder.reports.empty());
}

TEST(ArrivalTimeMakerTest, WrapsAndPositions) {
    Recorder recorder;
    ArrivalTimeMaker maker(recorder);
    maker.Start();
    const std::string stream("\x00"
                             "\x00\x00\x04\x00\xff\xff\xfe\xd8" // 1024 at 4294967000
                             "\x00\x00\x02\x00\x00\x00\x00\x64" // 512 at 100, wrapped
                             "\x00\x00\x00\x00\x00\x00\x00\x65" // 0 at 101
                             "\x00\x00\x00\x01\x00\x00",        // a truncated last record
                             1 + 8 * 3 + 6);
    // Cut in uneven pieces.
    for (std::size_t at = 0; at < stream.size(); at += 5)
        maker.Receive(Bytes(stream.substr(at, 5)));
    maker.ReceiveEnd();
    EXPECT_EQ(recorder.reports,
              (std::vector<Report>{
                  {0, 1024, 4294967000LL}, {1024, 512, 4294967396LL}, {1536, 0, 4294967397LL}}));
}

TEST(ArrivalTimeMakerTest, WhatThePeerSideWritesReadsBack) {
    std::string wire;
    StringReceiver out(wire);
    ArrivalTimeWriter writer(out);
    writer.Start();
    writer.ReceiveArrivalTime(0, 1024, TimeInterval(1000000));
    writer.ReceiveArrivalTime(1024, 4096, TimeInterval(4294967396LL));
    writer.ReceiveArrivalTime(5120, 1, TimeInterval(4294967397LL));
    writer.ReceiveEnd();

    Recorder recorder;
    ArrivalTimeMaker maker(recorder);
    maker.Start();
    maker.Receive(Bytes(wire));
    EXPECT_EQ(recorder.reports,
              (std::vector<Report>{
                  {0, 1024, 1000000}, {1024, 4096, 4294967396LL}, {5120, 1, 4294967397LL}}));
}

// The throttle of a transfer: the pacer priced by the policy, which the reader feeds.
TEST(DynamicTransferThrottleTest, TheReaderFeedsThePolicyThatPricesThePacer) {
    ThrottleTest::SetNow(0);
    DynamicTransferThrottle throttle(nullptr, &ThrottleTest::Clock);
    throttle.Policy().SetMaximumBandwidth(Bandwidth(2048, TimeInterval(1000000)));
    throttle.Throttle().StartThrottle();
    throttle.ArrivalInput().Start();
    EXPECT_EQ(throttle.Throttle().SizeOfBurst(), 2048u);
    throttle.Throttle().RecordBurst(TimeMark(0), 2048, 2048);
    EXPECT_EQ(throttle.Throttle().TimeForBurst(), TimeMark(1000000)) << "a second at 2048 B/s";
    ThrottleTest::SetNow(20000);
    throttle.ArrivalInput().Receive(Bytes(std::string("\x00\x00\x00\x08\x00\x00\x00\x27\x10", 9)));
    EXPECT_EQ(throttle.Policy().BytesAcknowledged(), 2048u);
    throttle.Throttle().StopThrottle();
    throttle.ArrivalInput().ReceiveEnd();
}

} // namespace

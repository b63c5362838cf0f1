// The stream's queued events: the start of a sampling period and the running instances at its
// start, and at a flush their ends and the end of the period, after which every count is 0.
#include "foundation/io/measurelog/MeasureLogStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const Instant at(5000000);

// The kinds and paths of every queued event.
std::vector<std::string> Drain(MeasureLogStream& stream) {
    std::vector<std::string> events;
    // Each successful delivery overwrites the stream's one event, so it has to be read before the
    // next call.
    while (stream.DeliverQueuedEvent()) {
        EXPECT_EQ(stream.event.time, at);
        events.push_back(std::to_string(stream.event.kind) + ":" +
                         EncodingCast<std::string>(stream.event.path.Ref()));
    }
    return events;
}

class MeasureLogStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counts 2, 1 and 0 cover several instances, a single one and none. The tests below
        // find the identities in reverse order of adding: /bin/c, /bin/b, /bin/a.
        stream.Counts().AddIdentify(U8("/bin/a"), U8("1.0"), Instant(1000000), 2);
        stream.Counts().AddIdentify(U8("/bin/b"), U8("2.0"), Instant(2000000), 1);
        stream.Counts().AddIdentify(U8("/bin/c"), U8("3.0"), Instant(3000000), 0);
    }

    MeasureLogStream stream;
};

TEST_F(MeasureLogStreamTest, InitialCountsStartThePeriodAndEveryInstance) {
    // Adding identities queues nothing by itself; events appear only after a prepare call.
    EXPECT_FALSE(stream.DeliverQueuedEvent());
    stream.PrepareForInitialCounts(at);
    // Kind 0 opens the period, then comes one kind 1 event per running instance: /bin/a twice for
    // its count of 2, /bin/c not at all.
    EXPECT_EQ(Drain(stream), (std::vector<std::string>{"0:", "1:/bin/b", "1:/bin/a", "1:/bin/a"}));
    EXPECT_FALSE(stream.flushed);
    // Reporting the initial counts does not use them up: /bin/c still has 0 and /bin/b still has
    // 1.
    EXPECT_EQ(stream.Counts().First()->count, 0u);
    EXPECT_EQ(stream.Counts().First()->next->count, 1u);
}

TEST_F(MeasureLogStreamTest, AFlushEndsEveryInstanceAndThePeriodThenCountsAreZero) {
    stream.PrepareForFlushCounts(at);
    // The end of the period, kind 3, comes last, after the end of every instance that ran in it.
    EXPECT_EQ(Drain(stream), (std::vector<std::string>{"2:/bin/b", "2:/bin/a", "2:/bin/a", "3:"}));
    EXPECT_TRUE(stream.flushed);
    for (const ProcessIdentity* id = stream.Counts().First(); id; id = id->next)
        EXPECT_EQ(id->count, 0u);
    // The failed delivery that ended the drain leaves the last delivered event in place.
    EXPECT_EQ(stream.event.kind, static_cast<std::uint32_t>(ExecutionEvent::SamplingEnd));
}

TEST_F(MeasureLogStreamTest, ZeroCountsEmptiesTheQueue) {
    stream.PrepareForInitialCounts(at);
    ASSERT_TRUE(stream.DeliverQueuedEvent());
    // Four events were queued and one delivered, so three are dropped here.
    stream.ZeroCounts();
    EXPECT_FALSE(stream.DeliverQueuedEvent());
}

TEST_F(MeasureLogStreamTest, DeliveredEventsCarryTheIdentity) {
    stream.PrepareForFlushCounts(at);
    // The first end belongs to /bin/b, whose version and start time, not those of the flush, must
    // arrive with it.
    ASSERT_TRUE(stream.DeliverQueuedEvent());
    EXPECT_EQ(stream.event.kind, static_cast<std::uint32_t>(ExecutionEvent::ProgramEnd));
    EXPECT_EQ(EncodingCast<std::string>(stream.event.version.Ref()), "2.0");
    EXPECT_EQ(stream.event.start, Instant(2000000));
}

} // namespace

// Preparing the measure-log stream: zeroing, empty ranges, and the initial and flush deliveries.
#include "foundation/io/resources/MeasureLoggerStream.h"

#include <gtest/gtest.h>

namespace {

const Instant kStart(1000000);
const Instant kEnd(9000000);

class MeasureLoggerStreamTest : public testing::Test {
protected:
    void SetUp() override {
        stream_.Counts().AddIdentify(U8("a"), U8("A"), kStart, 2);
        stream_.Counts().AddIdentify(U8("b"), U8("B"), kStart, 5);
    }

    MeasureLoggerStream stream_;
};

TEST_F(MeasureLoggerStreamTest, StartsUnprepared) {
    const MeasureLoggerStream fresh;
    EXPECT_EQ(fresh.Cursor(), nullptr);
    EXPECT_EQ(fresh.Delivered(), 0u);
    EXPECT_EQ(fresh.CurrentMode(), MeasureLoggerStream::Mode::None);
    EXPECT_FALSE(fresh.RangeStart().has_value());
    EXPECT_FALSE(fresh.RangeEnd().has_value());
}

TEST_F(MeasureLoggerStreamTest, EmptyRangeZeroesEveryCountAndSetsBothEnds) {
    stream_.PrepareForInitialCounts(kStart);
    stream_.PrepareEmptyRange(kStart, kEnd);
    for (const ProcessIdentity* entry = stream_.Counts().First(); entry; entry = entry->next)
        EXPECT_EQ(entry->count, 0u);
    EXPECT_EQ(stream_.Cursor(), nullptr);
    EXPECT_EQ(stream_.RangeStart(), kStart);
    EXPECT_EQ(stream_.RangeEnd(), kEnd);
}

TEST_F(MeasureLoggerStreamTest, InitialCountsStartAtTheFirstEntry) {
    stream_.PrepareForInitialCounts(kStart);
    EXPECT_EQ(stream_.Cursor(), stream_.Counts().First());
    EXPECT_EQ(stream_.Cursor()->count, 5u);
    EXPECT_EQ(stream_.Delivered(), 0u);
    EXPECT_EQ(stream_.CurrentMode(), MeasureLoggerStream::Mode::InitialCounts);
    EXPECT_EQ(stream_.RangeStart(), kStart);
    EXPECT_FALSE(stream_.RangeEnd().has_value());
}

TEST_F(MeasureLoggerStreamTest, FlushCountsCollapseTheRangeToTheFlushTime) {
    stream_.PrepareEmptyRange(kStart, kStart);
    stream_.PrepareForFlushCounts(kEnd);
    EXPECT_EQ(stream_.Cursor(), stream_.Counts().First());
    EXPECT_EQ(stream_.CurrentMode(), MeasureLoggerStream::Mode::FlushCounts);
    EXPECT_EQ(stream_.RangeStart(), kEnd);
    EXPECT_EQ(stream_.RangeEnd(), kEnd);
}

TEST_F(MeasureLoggerStreamTest, EmptyTableGivesNoCursor) {
    stream_.Counts().Reset();
    stream_.PrepareForFlushCounts(kEnd);
    EXPECT_EQ(stream_.Cursor(), nullptr);
    EXPECT_EQ(stream_.CurrentMode(), MeasureLoggerStream::Mode::FlushCounts);
}

} // namespace

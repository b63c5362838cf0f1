// The text of time intervals: days, the clock part, fractions of a second, signs and the two
// extreme counts.
#include "foundation/text/timetext/IntervalToText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// Counts are in microseconds, the unit TimeInterval is built from here.
constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t kDay = 86400 * kSecond;
// 3661 seconds are 1 hour, 1 minute and 1 second, so each field of the text shows a 1.
constexpr std::int64_t kDayHourMinuteSecond = kDay + 3661 * kSecond;

std::string Text(std::int64_t microseconds) {
    return MakeString(IntervalToText(TimeInterval(microseconds)).Bytes());
}

} // namespace

// Whole milliseconds print three fraction digits (500000 gives ".500"), anything finer prints six
// (1500 gives ".001500"). A whole number of days drops the clock part, while zero keeps it. The
// sign stands once, before the days or the clock.
TEST(IntervalToText, Forms) {
    const struct {
        std::int64_t microseconds;
        const char* expected;
    } cases[] = {
        {0, "00:00:00"},
        {kDayHourMinuteSecond + 500000, "1 day, 01:01:01.500"},
        {-kDayHourMinuteSecond, "-1 day, 01:01:01"},
        {kDay, "1 day"},
        {2 * kDay, "2 days"},
        {-2 * kDay, "-2 days"},
        {kDay + 1, "1 day, 00:00:00.000001"},
        {-30 * kSecond, "-00:00:30"},
        {kSecond + 1, "00:00:01.000001"},
        {1500, "00:00:00.001500"},
        {999, "00:00:00.000999"},
        {-1, "-00:00:00.000001"},
        {kDay - 1, "23:59:59.999999"},
        {100 * kDay + 10 * 3600 * kSecond, "100 days, 10:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.microseconds), c.expected) << c.microseconds;
    }
}

TEST(IntervalToText, ExtremeCountsFit) {
    // The least count has no positive counterpart in 64 bits, so its fraction ends in 808 where
    // the greatest ends in 807.
    const std::string least = Text(std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(least, "-106751991 days, 04:00:54.775808");
    // This is the longest text, one below the capacity of 33.
    EXPECT_EQ(least.size(), 32u);
    EXPECT_EQ(Text(std::numeric_limits<std::int64_t>::max()), "106751991 days, 04:00:54.775807");
}

TEST(IntervalToText, StreamsIntoABufferAfterOtherText) {
    std::uint8_t room[64];
    BufferMaster out(Data(room, room + sizeof room));
    out << ConstData("took ") << TimeInterval(90 * kSecond);
    // Filled covers only what was written, not the rest of the uninitialised room.
    EXPECT_EQ(MakeString(out.Filled()), "took 00:01:30");
}

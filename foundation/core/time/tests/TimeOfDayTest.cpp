// Times of day and zoned times of day: validity, wrapping around midnight, zone changes.
#include "foundation/core/time/TimeOfDay.h"
#include "foundation/core/time/ZonedTimeOfDay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

std::string Show(const TimeOfDay& t) {
    return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
}

} // namespace

TEST(TimeOfDay, Valid) {
    EXPECT_TRUE(TimeOfDay(0, 0, 0).Valid());
    EXPECT_TRUE(TimeOfDay(23, 59, 59).Valid());
    // Midnight is only ever 0:00:00, so 24:00:00 is invalid, and so is a leap second written as
    // 60.
    EXPECT_FALSE(TimeOfDay(24, 0, 0).Valid());
    EXPECT_FALSE(TimeOfDay(0, 60, 0).Valid());
    EXPECT_FALSE(TimeOfDay(0, 0, 60).Valid());
}

TEST(TimeOfDay, SetSecondOfDayReducesModuloOneDay) {
    struct Case {
        std::uint64_t seconds;
        TimeOfDay time;
    };
    // 90061 is 86400 + 3600 + 60 + 1, one day and 1:01:01. The largest 64-bit value leaves 25215
    // seconds, which is 7:00:15.
    for (const Case& c :
         {Case{0, {0, 0, 0}}, Case{86399, {23, 59, 59}}, Case{86400, {0, 0, 0}},
          Case{90061, {1, 1, 1}}, Case{std::numeric_limits<std::uint64_t>::max(), {7, 0, 15}}}) {
        // Starting from 12:34:56 makes a field that is not overwritten visible.
        TimeOfDay t(12, 34, 56);
        t.SetSecondOfDay(c.seconds);
        EXPECT_EQ(t, c.time) << c.seconds;
        EXPECT_EQ(t.SecondOfDay(), c.seconds % 86400);
    }
}

TEST(TimeOfDay, MovingWrapsAroundMidnight) {
    struct Case {
        TimeOfDay from;
        long long seconds;
        TimeOfDay to;
    };
    // Whole days drop out: three days and a second back from noon is 11:59:59. The extreme values
    // check that the count is reduced to a day without overflowing.
    for (const Case& c : {
             Case{{23, 59, 59}, 2, {0, 0, 1}},
             Case{{0, 0, 0}, -1, {23, 59, 59}},
             Case{{12, 0, 0}, 86400, {12, 0, 0}},
             Case{{12, 0, 0}, -86400 * 3 - 1, {11, 59, 59}},
             Case{{12, 0, 0}, 86400LL * 1000000 + 3661, {13, 1, 1}},
             Case{{0, 0, 0}, std::numeric_limits<long long>::min(), {8, 29, 52}},
             Case{{0, 0, 0}, std::numeric_limits<long long>::max(), {15, 30, 7}},
         }) {
        TimeOfDay t = c.from;
        t += c.seconds;
        EXPECT_EQ(t, c.to) << Show(c.from) << " + " << c.seconds << " gave " << Show(t);
        t = c.to;
        // The least long long has no positive counterpart, so subtracting it cannot work by
        // negating it as a signed number.
        t -= c.seconds;
        EXPECT_EQ(t, c.from) << Show(c.to) << " - " << c.seconds << " gave " << Show(t);
    }
    TimeOfDay t(0, 0, 0);
    // An unsigned count must not be negated in 32 bits: 1u would turn into 4294967295 seconds
    // forward and give 6:28:15.
    t -= 1u;
    EXPECT_EQ(t, TimeOfDay(23, 59, 59));
    // 25215 seconds beyond whole days, counted from 23:59:59, end at 7:00:14.
    t += std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(t, TimeOfDay(7, 0, 14));
}

TEST(TimeOfDay, DifferenceAndOrder) {
    // A difference does not wrap around midnight: it is 1 - 86399, not the 2 seconds between the
    // times on a clock face.
    EXPECT_EQ(TimeOfDay(0, 0, 1) - TimeOfDay(23, 59, 59), -86398);
    EXPECT_EQ(TimeOfDay(1, 0, 0) - TimeOfDay(0, 59, 0), 60);
    EXPECT_LT(TimeOfDay(1, 59, 59), TimeOfDay(2, 0, 0));
    EXPECT_LT(TimeOfDay(1, 1, 1), TimeOfDay(1, 1, 2));
    EXPECT_FALSE(TimeOfDay(1, 1, 1) < TimeOfDay(1, 1, 1));
}

TEST(ZonedTimeOfDay, SetTimeZoneWrapsAroundMidnight) {
    struct Case {
        TimeOfDay time;
        std::int32_t from;
        std::int32_t to;
        TimeOfDay expected;
    };
    // Only the change of offset counts: from 19800 to -18000 is 37800 seconds, or 10:30, back, so
    // 0:15 becomes 13:45. There is no date to carry into.
    for (const Case& c : {
             Case{{23, 30, 0}, 0, 3600, {0, 30, 0}},
             Case{{12, 0, 0}, 0, 3600, {13, 0, 0}},
             Case{{0, 15, 0}, 0, -3600, {23, 15, 0}},
             Case{{0, 15, 0}, 19800, -18000, {13, 45, 0}},
             Case{{10, 0, 0}, 3600, 3600, {10, 0, 0}},
             // Offsets far outside real zones: the difference must not overflow 32 bits.
             Case{{0, 0, 0},
                  std::numeric_limits<std::int32_t>::min(),
                  std::numeric_limits<std::int32_t>::max(),
                  {6, 28, 15}},
         }) {
        ZonedTimeOfDay zoned(c.time, TimeZone(c.from));
        zoned.SetTimeZone(TimeZone(c.to));
        EXPECT_EQ(zoned.time, c.expected) << Show(c.time) << " " << c.from << " -> " << c.to;
        EXPECT_EQ(zoned.zone, TimeZone(c.to));
        // TimeZone keeps its microseconds in a field of their own, which must follow the new zone
        // too.
        EXPECT_EQ(zoned.zone.Microseconds(), std::int64_t{c.to} * 1000000);
    }
}

// Zoned times of day: equality of the moments they denote across zones, and the fixed 14-byte
// text form, which refuses (rather than cuts) an offset of 100 hours or more.
#include "relevance/types/time/ZonedTimeOfDayText.h"

#include "foundation/core/exceptions/DebuggableException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks zone changes, equality and text output of zoned times, with offsets built from this
// constant as signed seconds east of UTC. The values carry no date, so a shift past midnight wraps
// within the day. The text cases go through Text, while the failure cases call the conversion and
// the Buffer operator directly.
constexpr std::int32_t hour = 3600;

// Builds the string from the reported length, not up to a NUL, so the size check below measures
// what Length() says.
std::string Text(const ZonedTimeOfDay& time) {
    const auto text = ZonedTimeOfDayToText(time);
    return std::string(text.CString(), text.Length());
}

TEST(ZonedTimeOfDay, SetTimeZoneKeepsTheMomentAndWrapsAroundMidnight) {
    ZonedTimeOfDay time(TimeOfDay(23, 30, 0), TimeZone(0));
    time.SetTimeZone(TimeZone(hour));
    EXPECT_EQ(time.time, TimeOfDay(0, 30, 0));
    EXPECT_EQ(time.zone, TimeZone(hour));
    // This change starts from 0:30 at +1 hour, so it goes back two hours, across midnight, to
    // 22:30.
    time.SetTimeZone(TimeZone(-hour));
    EXPECT_EQ(time.time, TimeOfDay(22, 30, 0));
}

TEST(ZonedTimeOfDay, EqualWhenTheyDenoteTheSameMoment) {
    const ZonedTimeOfDay tenEast(TimeOfDay(10, 0, 0), TimeZone(hour));
    EXPECT_TRUE(tenEast == ZonedTimeOfDay(TimeOfDay(9, 0, 0), TimeZone(0)));
    EXPECT_TRUE(ZonedTimeOfDay(TimeOfDay(9, 0, 0), TimeZone(0)) == tenEast);
    EXPECT_FALSE(tenEast == ZonedTimeOfDay(TimeOfDay(10, 0, 0), TimeZone(0)));
    // 0:15 less one hour is 45 minutes before midnight, so the comparison has to wrap to 23:15 to
    // find these equal.
    EXPECT_TRUE(ZonedTimeOfDay(TimeOfDay(0, 15, 0), TimeZone(hour)) ==
                ZonedTimeOfDay(TimeOfDay(23, 15, 0), TimeZone(0)));
    EXPECT_FALSE(tenEast == ZonedTimeOfDay(TimeOfDay(10, 0, 1), TimeZone(hour)));
}

TEST(ZonedTimeOfDay, TextForms) {
    struct Case {
        ZonedTimeOfDay time;
        const char* text;
    };
    // An offset of -1800 has 0 whole hours, so its sign can't be taken from the hour figure. 99 *
    // 3600 + 59 * 60 + 59 is 359999 seconds, the last offset below 100 hours; its odd 59 seconds
    // are dropped from the text.
    const Case cases[] = {
        {{TimeOfDay(13, 45, 0), TimeZone(hour)}, "13:45:00 +0100"},
        {{TimeOfDay(7, 0, 0), TimeZone(-(5 * hour + 1800))}, "07:00:00 -0530"},
        {{TimeOfDay(0, 0, 0), TimeZone(-1800)}, "00:00:00 -0030"},
        {{TimeOfDay(23, 59, 59), TimeZone(0)}, "23:59:59 +0000"},
        {{TimeOfDay(1, 2, 3), TimeZone(99 * hour + 59 * 60 + 59)}, "01:02:03 +9959"},
        {{TimeOfDay(1, 2, 3), TimeZone(-(99 * hour))}, "01:02:03 -9900"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.time), c.text);
        EXPECT_EQ(Text(c.time).size(), 14u);
    }
}

TEST(ZonedTimeOfDay, AnOffsetOfAHundredHoursHasNoText) {
    // The last value is the smallest 32-bit integer, whose negation does not fit in 32 bits. It is
    // written as a difference because 2147483648 is no int literal.
    for (std::int32_t offset : {100 * hour, -100 * hour, 2147483647, -2147483647 - 1})
        EXPECT_THROW(ZonedTimeOfDayToText(ZonedTimeOfDay(TimeOfDay(1, 0, 0), TimeZone(offset))),
                     ConstDataCapacityExceeded)
            << offset;
}

TEST(ZonedTimeOfDay, WritingIntoAFullBufferFails) {
    // Nine bytes have room for "01:00:00 " but not for the five characters of the offset, and the
    // error is the buffer's own, not the one for a large offset.
    std::uint8_t room[9];
    Buffer out(Data(room, room + sizeof room));
    EXPECT_THROW(out << ZonedTimeOfDay(TimeOfDay(1, 0, 0), TimeZone(0)), DataOverflow);
}

} // namespace

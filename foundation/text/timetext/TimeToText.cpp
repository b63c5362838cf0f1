// The mail-header, ISO 8601 and spreadsheet printers of dates and times.
#include "foundation/text/timetext/TimeToText.h"

#include "foundation/text/timetext/ComposedText.h"
#include "foundation/text/timetext/TimeNames.h"

// The widths given to PutDecimal are minimums: year 5 prints as "0005", year 12345 takes five
// digits. With a four-digit year the text is 16 characters long.
Buffer& operator<<(Buffer& out, const DateRecord& date) {
    out << date.DayOfWeek();
    out.Put(',');
    out.Put(' ');
    PutDecimal(out, date.day, 2);
    out.Put(' ');
    out << date.month;
    out.Put(' ');
    PutDecimal(out, date.year, 4);
    return out;
}

USAsciiStringOfCapacity<16> DateToText(const DateRecord& date) {
    return ComposeText<16>([&](Buffer& out) { out << date; });
}

// Year 12345 leaves one place for the day ("12345-01-0"); with year 1234567 the digits, hyphen and
// month fill all ten places, so the second hyphen throws.
USAsciiStringOfCapacity<10> DateToISO8601Text(const DateRecord& date) {
    return ComposeText<10>([&](Buffer& out) {
        PutDecimal(out, date.year, 4);
        out.Put('-');
        out << NameBytes(MonthToTwoDigits(date.month));
        out.Put('-');
        PutDecimal(out, date.day, 2);
    });
}

Buffer& operator<<(Buffer& out, const TimeOfDay& time) {
    PutDecimal(out, time.hour, 2);
    out.Put(':');
    PutDecimal(out, time.minute, 2);
    out.Put(':');
    PutDecimal(out, time.second, 2);
    return out;
}

USAsciiStringOfCapacity<8> TimeOfDayToText(const TimeOfDay& time) {
    return ComposeText<8>([&](Buffer& out) { out << time; });
}

Buffer& operator<<(Buffer& out, const TimeZone& zone) {
    const std::int32_t offset = zone.Seconds();
    // The sign comes from the offset itself and not from the whole minutes, so -59 seconds prints
    // "-0000".
    out.Put(offset >= 0 ? '+' : '-');
    // The magnitude in unsigned arithmetic, so that the most negative offset is exact.
    const std::uint32_t magnitude =
        offset >= 0 ? static_cast<std::uint32_t>(offset) : 0u - static_cast<std::uint32_t>(offset);
    // Dividing the magnitude drops seconds towards zero on both sides of UTC: -5400 gives 90
    // minutes, hence "-0130".
    const std::uint32_t minutes = magnitude / 60;
    PutDecimal(out, minutes / 60, 2);
    PutDecimal(out, minutes % 60, 2);
    return out;
}

USAsciiStringOfCapacity<5> TimeZoneToText(TimeZone zone) {
    return ComposeText<5>([&](Buffer& out) { out << zone; });
}

Buffer& operator<<(Buffer& out, const TimeObject& time) {
    out << time.date;
    out.Put(' ');
    out << time.time;
    out.Put(' ');
    return out << time.zone;
}

USAsciiStringOfCapacity<31> TimeToText(const TimeObject& time) {
    return ComposeText<31>([&](Buffer& out) { out << time; });
}

USAsciiStringOfCapacity<31> TimeToText(Instant at, TimeZone zone) {
    return TimeToText(TimeObject(at, zone));
}

ConstData GMTTextCache::Text(Instant at) {
    // The whole second as the wall-clock time takes it: the sub-second part dropped towards zero.
    const std::int64_t second = at.Microseconds() / 1000000;
    // `filled_` is needed because `second_` starts at 0, which is also the second of the epoch;
    // without it a first call for that instant would return the empty text.
    if (!filled_ || second != second_) {
        // The text is made before `second_` changes, so a throw here leaves the old pair matching.
        text_ = TimeToText(at, TimeZone());
        second_ = second;
        filled_ = true;
    }
    return text_.Bytes();
}

// Date and time are composed in rooms of their own, so a wide year is cut within its ten
// characters and the time still follows whole.
USAsciiStringOfCapacity<19> TimeToExcelText(const TimeObject& time) {
    return ComposeText<19>([&](Buffer& out) {
        out << DateToISO8601Text(time.date).Bytes();
        out.Put(' ');
        out << TimeOfDayToText(time.time).Bytes();
    });
}

// The usual text takes 24 of the 25 places, so a zone with three hour digits, such as "+10007",
// still fits.
USAsciiStringOfCapacity<25> TimeToISO8601Text(const TimeObject& time) {
    return ComposeText<25>([&](Buffer& out) {
        out << DateToISO8601Text(time.date).Bytes();
        out.Put('T');
        out << time.time << time.zone;
    });
}

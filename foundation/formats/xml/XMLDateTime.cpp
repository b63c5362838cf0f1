// The XML date-time forms: fixed-position fields, and the zone found in what follows the
// seconds and their fraction.
#include "foundation/formats/xml/XMLDateTime.h"

#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/textops/TextSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::int64_t dateTimeSecond = TimeInterval::Second().Microseconds();
constexpr std::size_t dateLength = 10;
constexpr std::size_t dateTimeLength = 19;
constexpr std::size_t fractionDigitLimit = 7;

void AppendPadded(AutoUString<UTF8>& out, std::uint64_t value, std::uint32_t minimumDigits) {
    const auto numeral = MakeAsciiDecimalNumeral64(value, minimumDigits);
    const ConstData digits = numeral.Bytes();
    out += UStringRef<UTF8>(digits.begin(), digits.end());
}

// The decimal numeral of bytes from .. to (exclusive) of `text`, which holds them.
std::uint32_t Field(const UStringRef<UTF8>& text, std::size_t from, std::size_t to) {
    return ReadAsciiDecimalNumeral(ConstData(text.begin() + from, text.begin() + to));
}

// Days from 1970-01-01 to the date, for any day of the month (0 is the day before the first).
std::int64_t DaysSince1970(std::uint32_t year, Month month, std::uint32_t day) {
    const bool leap = DateRecord::IsLeapYear(year);
    const std::int64_t absolute = std::int64_t{DateRecord::DaysBefore(year)} +
                                  DaysBefore(month, leap) + std::int64_t{day} - 1;
    return absolute - DateRecord(1, Month::January, 1970).AbsoluteDay();
}

// The offset in microseconds that the zone part `rest` (what follows the seconds and their
// fraction) stands for: zero for UTC, the numeric offset of a six-byte "+hh:mm" or "-hh:mm",
// else the local zone in force now.
std::int64_t ZoneOffset(const UStringRef<UTF8>& rest) {
    if (Contains(rest, U8("Z")) || Contains(rest, U8("+00:00")) || Contains(rest, U8("-00:00")))
        return 0;
    const bool signed_ = Contains(rest, U8("+")) || Contains(rest, U8("-"));
    if (!signed_ || rest.SizeInUnits() != 6) return TimeZone::Local().Microseconds();
    const std::int64_t seconds =
        std::int64_t{Field(rest, 1, 3)} * 3600 + std::int64_t{Field(rest, 4, 6)} * 60;
    return (*rest.begin() == '-' ? -seconds : seconds) * dateTimeSecond;
}

bool EndsFraction(UTF8::Unit byte) {
    return byte == '-' || byte == '+' || byte == 'Z';
}

} // namespace

AutoUString<UTF8> DateRecordToXMLDate(const DateRecord& date) {
    AutoUString<UTF8> out;
    AppendPadded(out, date.year, 4);
    out += U8("-");
    AppendPadded(out, static_cast<std::uint32_t>(date.month), 2);
    out += U8("-");
    AppendPadded(out, date.day, 2);
    return out;
}

DateRecord XMLDateToDateRecord(const UStringRef<UTF8>& text) {
    if (text.SizeInUnits() < dateLength) throw InvalidDateTimeString();
    const std::uint32_t year = Field(text, 0, 4);
    const auto month = static_cast<Month>(Field(text, 5, 7));
    const auto day = static_cast<unsigned char>(Field(text, 8, 10));
    return DateRecord(day, month, year);
}

AutoUString<UTF8> TimeOfDayToXMLTime(const TimeOfDay& time) {
    AutoUString<UTF8> out;
    AppendPadded(out, time.hour, 2);
    out += U8(":");
    AppendPadded(out, time.minute, 2);
    out += U8(":");
    AppendPadded(out, time.second, 2);
    return out;
}

AutoUString<UTF8> InstantToXMLDateTime(Instant instant) {
    const TimeZone zone = TimeZone::Local();
    const TimeObject local(instant, zone);
    AutoUString<UTF8> out = DateRecordToXMLDate(local.date);
    out += U8("T");
    out += TimeOfDayToXMLTime(local.time).Ref();
    const std::int32_t offset = zone.Seconds();
    const std::uint32_t minutes = static_cast<std::uint32_t>(std::abs(offset)) / 60;
    out += offset < 0 ? U8("-") : U8("+");
    AppendPadded(out, minutes / 60, 2);
    out += U8(":");
    AppendPadded(out, minutes % 60, 2);
    return out;
}

Instant XMLDateTimeToInstant(const UStringRef<UTF8>& text) {
    if (!text.IsEmpty() && *text.begin() == '-') throw InvalidDateTimeNegativeYear();
    if (text.SizeInUnits() < dateTimeLength) throw InvalidDateTimeString();
    const std::uint32_t year = Field(text, 0, 4);
    const std::uint32_t month = Field(text, 5, 7);
    if (month < 1 || month > 12) throw InvalidDateTimeString();
    const std::uint32_t day = Field(text, 8, 10);
    const std::int64_t seconds = DaysSince1970(year, static_cast<Month>(month), day) * 86400 +
                                 std::int64_t{Field(text, 11, 13)} * 3600 +
                                 std::int64_t{Field(text, 14, 16)} * 60 + Field(text, 17, 19);
    std::int64_t value = seconds * dateTimeSecond;

    std::size_t at = dateTimeLength;
    const std::size_t size = text.SizeInUnits();
    if (at < size && text.begin()[at] == '.') {
        ++at;
        std::size_t count = 0;
        while (at + count < size && !EndsFraction(text.begin()[at + count]))
            ++count;
        if (count > 0) {
            const std::size_t digits = std::min(count, fractionDigitLimit);
            const std::uint32_t fraction = Field(text, at, at + digits);
            double scale = 1;
            for (std::size_t i = 0; i < digits; ++i)
                scale *= 10;
            value += static_cast<std::int64_t>(fraction / scale * dateTimeSecond);
        }
        at += count;
    }
    return Instant(value - ZoneOffset(text.Middle(at, size)));
}

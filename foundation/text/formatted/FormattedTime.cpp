// Formatted() of months, weekdays, dates, times of day, zones and time stamps.
#include "foundation/text/formatted/FormattedTime.h"

#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/formatted/FormatWithValues.h"
#include "foundation/text/formatted/UnixFormattedTime.h"

#include <array>
#include <cstdint>

namespace {

// Turns calendar and clock values into text by way of the override-aware formatter. Months and
// zone offsets are worked out here, while weekdays, dates and times of day are passed on to
// UnixPlatform. A time stamp is built from the finished texts of its date, time and zone, placed
// in one more pattern, so an override of a part also shows in the whole.
constexpr std::array<const char*, 12> monthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// One decimal digit (or, for an offset beyond 99 hours, the leading hours) of a zone offset.
AutoUString<UTF8> Digit(std::uint32_t value) {
    return Formatted(static_cast<long>(value));
}

} // namespace

AutoUString<UTF8> FormattedTimeZone(TimeZone zone) {
    const std::int32_t offset = zone.Seconds();
    // The magnitude in unsigned arithmetic, so that the most negative offset is exact.
    const std::uint32_t s =
        offset >= 0 ? static_cast<std::uint32_t>(offset) : 0u - static_cast<std::uint32_t>(offset);
    // The sign is part of the pattern, so east and west are separate override keys. Zero takes the
    // "+" pattern.
    const UStringRef<UTF8> pattern =
        offset >= 0
            ? U8("+{hoursEastTens}{hoursOnes}{minutesTens}{minutesOnes}{secondsTens}{secondsOnes}")
            : U8("-{hoursWestTens}{hoursOnes}{minutesTens}{minutesOnes}{secondsTens}{secondsOnes}");
    // Six separate digits keep the leading zeros. For -18000, s is 18000: 18000 / 36000 = 0 and
    // 18000 / 3600 % 10 = 5, then four zeros, giving "-050000".
    const AutoUString<UTF8> hoursTens = Digit(s / 36000);
    const AutoUString<UTF8> hoursOnes = Digit(s / 3600 % 10);
    // There are 600 seconds in ten minutes, and % 6 drops whole hours: 19800 / 600 = 33, and 33 %
    // 6 = 3 for "+053000".
    const AutoUString<UTF8> minutesTens = Digit(s / 600 % 6);
    const AutoUString<UTF8> minutesOnes = Digit(s / 60 % 10);
    const AutoUString<UTF8> secondsTens = Digit(s / 10 % 6);
    const AutoUString<UTF8> secondsOnes = Digit(s % 10);
    // Values bind by position, so the digits are added in the order of the placeholders. The named
    // strings above keep the referenced text alive until it is rendered.
    return MakeUString(UFormat(pattern, pattern) + hoursTens.Ref() + hoursOnes.Ref() +
                       minutesTens.Ref() + minutesOnes.Ref() + secondsTens.Ref() +
                       secondsOnes.Ref());
}

AutoUString<UTF8> ObjectFormatter<Month>::operator()(const Month& month) const {
    const auto number = static_cast<std::uint32_t>(month);
    // Must come before the lookup: number is unsigned, so for 0 the index number - 1 would wrap
    // round.
    if (number < 1 || number > 12) throw CantFormatMonth();
    return FormattedWord(EncodingCast<UStringRef<UTF8>>(monthNames[number - 1]));
}

AutoUString<UTF8> ObjectFormatter<DayOfWeek>::operator()(const DayOfWeek& day) const {
    return UnixPlatform::FormattedLongDayOfWeek(day);
}

AutoUString<UTF8> ObjectFormatter<DateRecord>::operator()(const DateRecord& date) const {
    return UnixPlatform::FormattedDateRecord(date);
}

AutoUString<UTF8> ObjectFormatter<TimeOfDay>::operator()(const TimeOfDay& time) const {
    return UnixPlatform::FormattedTimeOfDay(time);
}

AutoUString<UTF8> ObjectFormatter<TimeZone>::operator()(const TimeZone& zone) const {
    return FormattedTimeZone(zone);
}

AutoUString<UTF8> ObjectFormatter<TimeObject>::operator()(const TimeObject& time) const {
    const AutoUString<UTF8> date = UnixPlatform::FormattedDateRecord(time.date);
    const AutoUString<UTF8> clock = UnixPlatform::FormattedTimeOfDay(time.time);
    const AutoUString<UTF8> zone = FormattedTimeZone(time.zone);
    return MakeUString(UFormat(U8("{date} {time} {time_zone}"), U8("{date} {time} {time_zone}")) +
                       date.Ref() + clock.Ref() + zone.Ref());
}

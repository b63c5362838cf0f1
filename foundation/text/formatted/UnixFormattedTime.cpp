// Weekday names through the formatter; dates and times of day in their mail-header forms; local
// wall-clock time of an instant.
#include "foundation/text/formatted/UnixFormattedTime.h"

#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/formatted/FormatWithValues.h"
#include "foundation/text/formatted/UnixFormattedNumber.h"
#include "foundation/text/timetext/ComposedText.h"
#include "foundation/text/timetext/TimeToText.h"

#include <array>
#include <cstdint>

namespace UnixPlatform {

namespace {

constexpr std::array<const char*, 7> longDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 7> shortDayNames = {"Sun", "Mon", "Tue", "Wed",
                                                      "Thu", "Fri", "Sat"};

AutoUString<UTF8> DayName(DayOfWeek day, const std::array<const char*, 7>& names) {
    const auto index = static_cast<int>(day);
    if (index < 0 || index > 6) return FormattedWord(U8("???"));
    return FormattedWord(EncodingCast<UStringRef<UTF8>>(names[static_cast<std::size_t>(index)]));
}

} // namespace

AutoUString<UTF8> FormattedLongDayOfWeek(DayOfWeek day) {
    return DayName(day, longDayNames);
}

AutoUString<UTF8> FormattedShortDayOfWeek(DayOfWeek day) {
    return DayName(day, shortDayNames);
}

// The mail-header printers cut their text at a fixed capacity (16 bytes for a date), which would
// lose the last digits of a year beyond 9999. These rooms hold the longest text any field values
// can make ("Fri, 255 Jan 4294967295", "255:255:255"), so nothing is ever cut.
AutoUString<UTF8> FormattedDateRecord(const DateRecord& date) {
    return FormattedAscii(ComposeText<24>([&](Buffer& out) { out << date; }));
}

AutoUString<UTF8> FormattedTimeOfDay(const TimeOfDay& time) {
    return FormattedAscii(ComposeText<11>([&](Buffer& out) { out << time; }));
}

AutoUString<UTF8> FormattedLocalTime(Instant at) {
    const long seconds = static_cast<long>(at.Microseconds() / 1000000);
    const TimeObject local(at, TimeZone(static_cast<std::int32_t>(gmtoff(seconds))));
    const AutoUString<UTF8> date = FormattedDateRecord(local.date);
    const AutoUString<UTF8> time = FormattedTimeOfDay(local.time);
    return MakeUString(UFormat(U8("{date} {time}"), U8("{date} {time}")) + date.Ref() + time.Ref());
}

} // namespace UnixPlatform

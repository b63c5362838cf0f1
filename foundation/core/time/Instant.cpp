// The conversion of wall-clock times to instants, and the current instant.
#include "foundation/core/time/Instant.h"

#include "foundation/core/time/TimeObject.h"

#include <ctime>

namespace {

// The absolute day number of 1970-01-01, computed once from the calendar.
std::int64_t EpochDay() {
    static const std::int64_t day = DateRecord(1, Month::January, 1970).AbsoluteDay();
    return day;
}

} // namespace

Instant::Instant(const TimeObject& time) {
    // Unsigned arithmetic: dates far beyond the instant range wrap instead of overflowing.
    const auto days =
        static_cast<std::uint64_t>(std::int64_t{time.date.AbsoluteDay()} - EpochDay());
    const std::uint64_t micros = days * 86400000000ULL +
                                 std::uint64_t{time.time.SecondOfDay()} * 1000000ULL -
                                 static_cast<std::uint64_t>(time.zone.Microseconds());
    count_ = static_cast<std::int64_t>(micros);
}

Instant Instant::Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return Instant(WrappingMultiply(now, 1000000));
    // The offset is taken at the same second as the broken-down time, so a daylight-saving
    // change between two readings of the clock cannot put the result an hour out.
    const TimeObject wallClock(
        DateRecord(static_cast<unsigned char>(local.tm_mday), static_cast<Month>(local.tm_mon + 1),
                   static_cast<std::uint32_t>(local.tm_year + 1900)),
        TimeOfDay(static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
                  static_cast<std::uint8_t>(local.tm_sec)),
        TimeZone(static_cast<std::int32_t>(gmtoff(now))));
    return Instant(wallClock);
}

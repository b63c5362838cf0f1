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
    // The wall clock's second broken down as local time and combined with the offset of that
    // same second converts back to the second itself: the count is the clock's whole seconds.
    // Background evaluation asks for the time several times a message, so no zone is read here.
    return Instant(WrappingMultiply(std::time(nullptr), 1000000));
}

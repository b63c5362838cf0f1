// Time-of-day arithmetic modulo one day.
#include "foundation/core/time/TimeOfDay.h"

// Moves are made on the second of the day: the fields become one number, which is shifted, reduced
// modulo 86400 and split back into fields that are in range.
bool TimeOfDay::Valid() const {
    return hour <= 23 && minute <= 59 && second <= 59;
}

std::uint32_t TimeOfDay::SecondOfDay() const {
    return std::uint32_t{hour} * 3600 + std::uint32_t{minute} * 60 + second;
}

void TimeOfDay::SetSecondOfDay(std::uint64_t seconds) {
    const auto s = static_cast<std::uint32_t>(seconds % kSecondsPerDay);
    hour = static_cast<std::uint8_t>(s / 3600);
    minute = static_cast<std::uint8_t>(s / 60 % 60);
    second = static_cast<std::uint8_t>(s % 60);
}

TimeOfDay& TimeOfDay::Move(SignedCount seconds) {
    const std::uint64_t step = seconds.magnitude % kSecondsPerDay;
    const std::uint64_t current = SecondOfDay();
    // With the step already below one day, adding a day first keeps the unsigned value from going
    // below zero: 00:00:10 less 20 s gives 86390, which is 23:59:50.
    SetSecondOfDay(seconds.negative ? current + kSecondsPerDay - step : current + step);
    return *this;
}

std::int32_t TimeOfDay::operator-(const TimeOfDay& other) const {
    return static_cast<std::int32_t>(SecondOfDay()) -
           static_cast<std::int32_t>(other.SecondOfDay());
}

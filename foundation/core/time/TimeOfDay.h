// TimeOfDay: a wall-clock time of day in whole seconds. Times of day wrap around midnight: moving
// one never carries into a day.
#pragma once

#include "foundation/core/time/SignedCount.h"

#include <compare>
#include <concepts>
#include <cstdint>

class TimeOfDay {
public:
    // Midnight.
    constexpr TimeOfDay() = default;
    // Nothing is checked; Valid() tells whether the fields make a real time of day.
    constexpr TimeOfDay(std::uint8_t hour, std::uint8_t minute, std::uint8_t second)
        : hour(hour), minute(minute), second(second) {}

    static constexpr std::uint32_t kSecondsPerDay = 86400;

    // Hour at most 23, minute and second at most 59.
    bool Valid() const;

    // hour × 3600 + minute × 60 + second (larger than a day only for an invalid time).
    std::uint32_t SecondOfDay() const;
    // Takes the count modulo one day.
    void SetSecondOfDay(std::uint64_t seconds);

    // Move by seconds of any integer type, wrapping around midnight.
    template <std::integral N>
    TimeOfDay& operator+=(N seconds) {
        return Move(SignedCount::Of(seconds));
    }
    template <std::integral N>
    TimeOfDay& operator-=(N seconds) {
        return Move(-SignedCount::Of(seconds));
    }

    // Seconds from `other` to this time of day, within the same day (-86399 .. 86399).
    std::int32_t operator-(const TimeOfDay& other) const;

    // Field by field: hour, then minute, then second.
    friend constexpr auto operator<=>(const TimeOfDay&, const TimeOfDay&) = default;

    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;

private:
    TimeOfDay& Move(SignedCount seconds);
};

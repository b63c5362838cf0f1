// TimeZone: a fixed offset from UTC, positive east of Greenwich, and the local zone as the
// platform's time functions report it at the current moment.
#pragma once

#include "foundation/core/time/Instant.h"

#include <cstdint>
#include <ctime>

class TimeZone {
public:
    // UTC.
    constexpr TimeZone() = default;
    constexpr explicit TimeZone(std::int32_t seconds)
        : seconds_(seconds), microseconds_(std::int64_t{seconds} * 1000000) {}

    constexpr std::int32_t Seconds() const { return seconds_; }
    constexpr std::int64_t Microseconds() const { return microseconds_; }

    // The offset of the local zone in force now (daylight saving included). Never fails.
    static TimeZone Local();

    friend constexpr bool operator==(const TimeZone&, const TimeZone&) = default;

private:
    std::int32_t seconds_ = 0;
    std::int64_t microseconds_ = 0;
};

// Makes the platform's time functions take up a changed zone configuration (TZ or the system's
// zone file). The relevance engine calls it whenever the inspector caches are cleared
// (RefreshEngineTimeZoneOnCacheClear).
void RefreshTimeZoneInfo();

// The local zone's offset from UTC, in seconds, at time t (seconds since 1970).
long gmtoff(long t);

// The difference a − b in seconds between two broken-down times, computed from their years, days
// of the year, hours, minutes and seconds (the other fields are ignored).
long difftm(const std::tm* a, const std::tm* b);

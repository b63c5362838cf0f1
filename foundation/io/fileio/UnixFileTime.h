// The file system's time value: on this platform a signed count of microseconds since
// 1970-01-01 00:00:00 UTC, the same scale as an Instant, so both conversions are identities. The
// file items' times and their rounding to what a file can hold go through these two functions.
#pragma once

#include "foundation/core/time/Instant.h"

#include <cstdint>

namespace UnixPlatform {

constexpr std::int64_t InstantToFileTime(const Instant& instant) noexcept {
    return instant.Microseconds();
}

constexpr Instant FileTimeToInstant(const std::int64_t& fileTime) noexcept {
    return Instant(fileTime);
}

// The file time of a count of whole seconds (a status's time). A count beyond what an instant
// can hold wraps, as instants do, instead of overflowing.
constexpr Instant SecondsToInstant(std::int64_t seconds) noexcept {
    const std::uint64_t microseconds = static_cast<std::uint64_t>(seconds) * 1000000u;
    return FileTimeToInstant(static_cast<std::int64_t>(microseconds));
}

} // namespace UnixPlatform

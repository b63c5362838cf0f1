// Deadlines for timed waits. time_t is 64-bit here, so a deadline is clamped at the largest
// time_t rather than at the 32-bit limit, and the sum is formed without signed overflow.
#include "foundation/core/threads/UnixTimeout.h"

#include <cerrno>
#include <cstdint>
#include <limits>

namespace UnixPlatform {

timespec ConvertToTimeout(TimeInterval interval, void (*onError)(int)) {
    timespec now{};
    int result = clock_gettime(CLOCK_REALTIME, &now) == 0 ? 0 : errno;
    if (onError) onError(result);
    return ConvertToTimeout(interval, now);
}

timespec ConvertToTimeout(TimeInterval interval, const timespec& now) {
    constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
    constexpr long kNanosecondsPerSecond = 1000000000;
    std::int64_t microseconds = interval.Microseconds() < 0 ? 0 : interval.Microseconds();

    long nanoseconds =
        now.tv_nsec + static_cast<long>(microseconds % kMicrosecondsPerSecond) * 1000;
    std::time_t carry = 0;
    if (nanoseconds >= kNanosecondsPerSecond) {
        nanoseconds -= kNanosecondsPerSecond;
        carry = 1;
    }
    std::time_t seconds = 0;
    if (__builtin_add_overflow(now.tv_sec, microseconds / kMicrosecondsPerSecond, &seconds) ||
        __builtin_add_overflow(seconds, carry, &seconds))
        return timespec{std::numeric_limits<std::time_t>::max(), now.tv_nsec};
    return timespec{seconds, nanoseconds};
}

} // namespace UnixPlatform

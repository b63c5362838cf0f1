// The interval printer. It works on the magnitude of the count as an unsigned number, so that
// the most negative interval needs no special case; the sign is written first.
#include "foundation/text/timetext/IntervalToText.h"

#include "foundation/text/timetext/ComposedText.h"

namespace {

constexpr std::uint64_t kSecond = 1000000;
constexpr std::uint64_t kMinute = 60 * kSecond;
constexpr std::uint64_t kHour = 60 * kMinute;
constexpr std::uint64_t kDay = 24 * kHour;

// "1 day" or "N days"; true when nothing is left to write after them.
bool PutDays(Buffer& out, std::uint64_t& rest) {
    const std::uint64_t days = rest / kDay;
    if (days == 0) return false;
    PutDecimal(out, days);
    out << (days == 1 ? ConstData(" day") : ConstData(" days"));
    rest %= kDay;
    if (rest == 0) return true;
    out.Put(',');
    out.Put(' ');
    return false;
}

// "hh:mm:ss", then ".mmm" and "uuu" when they are not zero.
void PutClock(Buffer& out, std::uint64_t rest) {
    PutDecimal(out, rest / kHour, 2);
    out.Put(':');
    PutDecimal(out, rest % kHour / kMinute, 2);
    out.Put(':');
    PutDecimal(out, rest % kMinute / kSecond, 2);
    const std::uint64_t microseconds = rest % kSecond;
    if (microseconds == 0) return;
    out.Put('.');
    PutDecimal(out, microseconds / 1000, 3);
    if (microseconds % 1000 == 0) return;
    PutDecimal(out, microseconds % 1000, 3);
}

} // namespace

Buffer& operator<<(Buffer& out, TimeInterval interval) {
    const std::int64_t count = interval.Microseconds();
    std::uint64_t rest = static_cast<std::uint64_t>(count);
    if (count < 0) {
        out.Put('-');
        rest = 0 - rest;
    }
    if (!PutDays(out, rest)) PutClock(out, rest);
    return out;
}

USAsciiStringOfCapacity<33> IntervalToText(TimeInterval interval) {
    return ComposeText<33>([&](Buffer& out) { out << interval; });
}

// The zoned time of day's equality and text form, built on the time engine's printers of times
// of day and zones.
#include "relevance/types/time/ZonedTimeOfDayText.h"

#include "foundation/text/timetext/ComposedText.h"
#include "foundation/text/timetext/TimeToText.h"

bool operator==(ZonedTimeOfDay a, ZonedTimeOfDay b) {
    a.SetTimeZone(b.zone);
    return a.time == b.time;
}

Buffer& operator<<(Buffer& out, const ZonedTimeOfDay& time) {
    out << time.time;
    out.Put(' ');
    return out << time.zone;
}

USAsciiStringOfCapacity<14> ZonedTimeOfDayToText(const ZonedTimeOfDay& time) {
    // Composed in a room that holds every offset, so that an oversized text is refused as a
    // whole instead of being cut to 14 bytes.
    constexpr std::uint32_t room = 24;
    const auto text = ComposeText<room>([&](Buffer& out) { out << time; });
    return USAsciiStringOfCapacity<14>(text.Bytes());
}

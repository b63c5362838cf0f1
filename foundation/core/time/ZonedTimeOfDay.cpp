// Zone changes of a zoned time of day.
#include "foundation/core/time/ZonedTimeOfDay.h"

#include <cstdint>

void ZonedTimeOfDay::SetTimeZone(TimeZone newZone) {
    time += std::int64_t{newZone.Seconds()} - std::int64_t{zone.Seconds()};
    zone = newZone;
}

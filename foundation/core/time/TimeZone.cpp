// The local time zone: its offset found by comparing the broken-down local and UTC forms of the
// same second, and the refresh of the platform's zone information.
#include "foundation/core/time/TimeZone.h"

#include <ctime>

long difftm(const std::tm* a, const std::tm* b) {
    // Years less one: the leap days counted are those of the years before each year.
    const long ay = a->tm_year + 1899L;
    const long by = b->tm_year + 1899L;
    const long days = (a->tm_yday - b->tm_yday) + (ay / 4 - by / 4) - (ay / 100 - by / 100) +
                      ((ay / 100) / 4 - (by / 100) / 4) + (ay - by) * 365;
    return ((days * 24 + (a->tm_hour - b->tm_hour)) * 60 + (a->tm_min - b->tm_min)) * 60 +
           (a->tm_sec - b->tm_sec);
}

long gmtoff(long t) {
    const std::time_t when = t;
    std::tm local{};
    std::tm utc{};
    if (!localtime_r(&when, &local) || !gmtime_r(&when, &utc)) return 0;
    return difftm(&local, &utc);
}

TimeZone TimeZone::Local() {
    return TimeZone(static_cast<std::int32_t>(gmtoff(std::time(nullptr))));
}

void RefreshTimeZoneInfo() {
    // glibc's localtime_r reads the zone configuration only once per process; tzset re-reads it.
    tzset();
    const std::time_t epoch = 0;
    std::tm discarded{};
    localtime_r(&epoch, &discarded);
}

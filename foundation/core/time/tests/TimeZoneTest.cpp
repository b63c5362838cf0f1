// The local zone offset under pinned zones, the field-wise difference of broken-down times, and
// the refresh that makes a changed zone configuration take effect.
#include "foundation/core/time/TimeZone.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

const char* const kParis = "CET-1CEST,M3.5.0,M10.5.0/3";
const char* const kNewYork = "EST5EDT,M3.2.0,M11.1.0";

std::tm Utc(long t) {
    const std::time_t when = t;
    std::tm broken{};
    gmtime_r(&when, &broken);
    return broken;
}

// The platform's own idea of the offset (a glibc extension), as an independent oracle.
long PlatformOffset(long t) {
    const std::time_t when = t;
    std::tm broken{};
    localtime_r(&when, &broken);
    return broken.tm_gmtoff;
}

} // namespace

TEST(TimeZone, HoldsSecondsAndMicroseconds) {
    EXPECT_EQ(TimeZone().Seconds(), 0);
    EXPECT_EQ(TimeZone(-19800).Microseconds(), -19800000000LL);
    EXPECT_EQ(TimeZone(3600), TimeZone(3600));
    EXPECT_NE(TimeZone(3600), TimeZone(-3600));
}

TEST(TimeZone, LocalFollowsThePinnedZone) {
    struct Case {
        const char* tz;
        std::int32_t seconds;
    };
    for (const Case& c : {Case{"UTC", 0}, Case{"<+0530>-5:30", 19800}, Case{"<-0930>9:30", -34200},
                          Case{"<+1345>-13:45", 49500}}) {
        Testing::ScopedEnvironment tz("TZ", c.tz);
        EXPECT_EQ(TimeZone::Local().Seconds(), c.seconds) << c.tz;
        EXPECT_EQ(TimeZone::Local().Microseconds(), c.seconds * 1000000LL) << c.tz;
    }
    for (const char* zone : {kParis, kNewYork}) {
        Testing::ScopedEnvironment tz("TZ", zone);
        const long now = std::time(nullptr);
        const long local = TimeZone::Local().Seconds();
        // A daylight-saving change between the two readings would be a one-in-a-million chance;
        // accept either reading of the platform.
        EXPECT_TRUE(local == PlatformOffset(now) || local == PlatformOffset(std::time(nullptr)))
            << zone << " " << local;
    }
}

TEST(TimeZone, GmtoffAcrossSeasonsAndYearBoundaries) {
    struct Case {
        const char* tz;
        long t;
        long offset;
    };
    for (const Case& c : {
             Case{kParis, 1688212800, 7200},          // 2023-07-01 12:00 UTC, summer
             Case{kParis, 1672574400, 3600},          // 2023-01-01 12:00 UTC, winter
             Case{kParis, 1704067200, 3600},          // 2024-01-01 00:00 UTC = 01:00 local
             Case{kNewYork, 1688212800, -14400},      // summer
             Case{kNewYork, 1672531200, -18000},      // 2023-01-01 00:00 UTC = 2022-12-31 local
             Case{"<+0530>-5:30", 1672529400, 19800}, // 2022-12-31 23:30 UTC = 2023-01-01 local
             Case{"<-10>10", 1672549200, -36000},     // 2023-01-01 05:00 UTC = 2022-12-31 local
             Case{"<+14>-14", 1735650000, 50400},     // 2024-12-31 13:00 UTC = 2025-01-01 (leap)
             Case{"<-12>12", 946684800, -43200},      // 2000-01-01 00:00 UTC = 1999-12-31
             Case{"<+14>-14", 4102437600, 50400},     // 2099-12-31 22:00 UTC = 2100-01-01
             Case{"<-12>12", -2208988800, -43200},    // 1900-01-01 00:00 UTC = 1899-12-31
         }) {
        Testing::ScopedEnvironment tz("TZ", c.tz);
        EXPECT_EQ(gmtoff(c.t), c.offset) << c.tz << " at " << c.t;
    }
}

// The field-wise difference agrees with the difference of the seconds for broken-down UTC times
// across leap years and century years in both directions.
TEST(TimeZone, DifftmMatchesTheDifferenceOfSeconds) {
    const long times[] = {-11676096000, // 1600-01-01
                          -8520336000,  // 1700-01-01
                          -2208988801,  // 1899-12-31 23:59:59
                          0,
                          951782400,
                          951868800, // 2000-02-29, 2000-03-01
                          978307199,
                          4107542400,   // 2000-12-31 23:59:59, 2100-03-01
                          13574563200}; // 2400-03-01
    for (long a : times) {
        for (long b : times) {
            const std::tm ta = Utc(a);
            const std::tm tb = Utc(b);
            EXPECT_EQ(difftm(&ta, &tb), a - b) << a << " - " << b;
        }
    }
}

// glibc's localtime_r keeps the zone it last read; only the refresh makes a changed TZ take
// effect. The test changes TZ behind the library's back (restored by the ScopedEnvironment).
// Clearing the inspector caches refreshes the zone too (InspectorCacheRegistryTest).
TEST(TimeZone, RefreshPicksUpAChangedZone) {
    Testing::ScopedEnvironment tz("TZ", "UTC");
    ASSERT_EQ(TimeZone::Local().Seconds(), 0);
    setenv("TZ", "<+0530>-5:30", 1);
    EXPECT_EQ(TimeZone::Local().Seconds(), 0) << "the platform re-read TZ by itself";
    RefreshTimeZoneInfo();
    EXPECT_EQ(TimeZone::Local().Seconds(), 19800);
}

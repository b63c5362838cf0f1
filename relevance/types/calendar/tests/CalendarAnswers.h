// Shared shape of the end-to-end tables of the calendar types: relevance text and its exact
// answer as RelevanceAnswer renders it (see AnswerTables.h), optionally under a pinned local zone
// (a POSIX TZ value, which needs no zone database: "XST-1" is one hour east of Greenwich, "YST5"
// five hours west), and a clock that tests set to the moment they need.
#pragma once

#include "relevance/tests/AnswerTables.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/time/Moment.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ostream>

namespace calendaranswers {

using Case = AnswerCase;

inline constexpr const char* east = "XST-1";
inline constexpr const char* west = "YST5";

struct ZonedCase {
    const char* zone;
    const char* text;
    const char* answer;
};

inline void PrintTo(const ZonedCase& c, std::ostream* out) {
    *out << "TZ=" << c.zone << ": " << c.text;
}

class ZonedAnswerTable : public testing::TestWithParam<ZonedCase> {
protected:
    // The row's text gives the row's answer while TZ is the row's zone.
    void ExpectTheAnswerInItsZone() const {
        Testing::ScopedEnvironment zone("TZ", GetParam().zone);
        EXPECT_EQ(RelevanceAnswer(GetParam().text), GetParam().answer) << GetParam().text;
    }
};

// While it lives, moment_now reads a clock that stands still at the time it was set to.
class TestClock {
public:
    // Microseconds since 1 January 1970 00:00:00 UTC.
    explicit TestClock(std::int64_t microseconds) : previous(SetMomentClock(&Read)) {
        Set(microseconds);
    }
    ~TestClock() { SetMomentClock(previous); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    static void Set(std::int64_t microseconds) { now.store(microseconds); }
    static void Advance(std::int64_t microseconds) { now.fetch_add(microseconds); }

private:
    static moment Read() { return moment(time_interval(now.load())); }

    static inline std::atomic<std::int64_t> now{0};
    MomentClock previous;
};

inline constexpr std::int64_t second = 1000000;
inline constexpr std::int64_t hour = 3600 * second;
inline constexpr std::int64_t day = 24 * hour;

} // namespace calendaranswers

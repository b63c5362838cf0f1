// time_of_day: the relevance "time of day", a clock time within one day without date or zone,
// held as the microseconds since midnight (0 up to just under one day). Every result is taken
// modulo one day, so times wrap round midnight both ways; a fraction of a second is kept but
// never shown. Also the conversions to and from the time engine's whole-second TimeOfDay.
#pragma once

#include "foundation/core/time/TimeOfDay.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/TimeIntervalValue.h"

class time_of_day {
public:
    static constexpr const char* inspectorTypeName = "time of day";

    // Midnight.
    constexpr time_of_day() = default;
    // The time `sinceMidnight` after midnight, taken modulo one day.
    explicit time_of_day(const time_interval& sinceMidnight);

    constexpr time_interval SinceMidnight() const { return sinceMidnight; }

private:
    time_interval sinceMidnight;
};

static_assert(sizeof(time_of_day) == sizeof(std::int64_t),
              "the engine stores a time of day as 64 bits");

// The seconds of the time (the fraction dropped).
TimeOfDay AsTimeOfDay(const time_of_day& time);
time_of_day AsTime_of_day(const TimeOfDay& time);

boolean operator==(const time_of_day& a, const time_of_day& b);
boolean operator<(const time_of_day& a, const time_of_day& b);
boolean operator<=(const time_of_day& a, const time_of_day& b);

// Moved round midnight; NoSuchObject only when the unreduced sum leaves the 64-bit range.
time_of_day operator+(const time_of_day& time, const time_interval& interval);
time_of_day operator+(const time_interval& interval, const time_of_day& time);
time_of_day operator-(const time_of_day& time, const time_interval& interval);
// From b forward to a: 0 up to just under one day.
time_interval operator-(const time_of_day& a, const time_of_day& b);

time_of_day Midnight();
time_of_day Noon();
integer HourOfDay(Of, const time_of_day& time);
integer MinuteOfHour(Of, const time_of_day& time);
integer SecondOfMinute(Of, const time_of_day& time);
// The number in decimal with a leading "0" below 10.
inspector_string TwoDigits(const integer& n);
inspector_string TwoDigitHour(Of, const time_of_day& time);
inspector_string TwoDigitMinute(Of, const time_of_day& time);
inspector_string TwoDigitSecond(Of, const time_of_day& time);

// "h:mm" or "h:mm:ss" by the time engine's reader; its failures (NoSuchTimeOfDay,
// ParsingFailure) pass through as errors.
time_of_day StringAsTimeOfDay(const inspector_string& text);
// "hh:mm:ss".
inspector_string TimeOfDayAsString(const time_of_day& time);

// The fingerprint of the interval since midnight.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const time_of_day& time);

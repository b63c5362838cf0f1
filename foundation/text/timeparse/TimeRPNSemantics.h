// TimeRPNSemantics: the actions of the time language. The parser calls one of them whenever it
// reduces a production; the values of the tokens (numerals, weekdays, months, zone offsets) have
// been pushed before, in reverse-Polish order, and each action works on the top of that stack.
#pragma once

#include <cstdint>

class TimeRPNSemantics {
public:
    virtual ~TimeRPNSemantics() = default;

    // Ready for a new text.
    virtual void Reset() = 0;
    virtual void PushNumber(std::int32_t value) = 0;
    // The two-digit year on top becomes a year of the 1900s.
    virtual void Add1900() = 0;
    // Day, month and year (the top) become the date.
    virtual void BuildDate() = 0;
    // Compares the weekday on top with the weekday of the date.
    virtual void CheckDay() = 0;
    // Hour, minute and second (the top) become the time of day.
    virtual void BuildTimeWithSeconds() = 0;
    // Hour and minute (the top) become the time of day, at second 0.
    virtual void BuildTimeWithNoSeconds() = 0;
    // The zone offsets: a zone word's offset in seconds, "+hhmm", "-hhmm", a military letter.
    virtual void MakeNamedZone() = 0;
    virtual void MakePositiveZone() = 0;
    virtual void MakeNegativeZone() = 0;
    virtual void MakeMilitaryZone() = 0;
};

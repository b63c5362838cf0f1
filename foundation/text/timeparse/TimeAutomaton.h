// TimeAutomaton: the semantics object of the time language. It keeps the token values on a
// small stack and builds from them the date, the time of day and the zone of the text; the
// readers check and convert what it built once the parse is complete.
#pragma once

#include "foundation/core/stacks/FiniteStack.h"
#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/TimeOfDay.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/text/timeparse/TimeRPNSemantics.h"

#include <cstdint>

class TimeAutomaton : public TimeRPNSemantics {
public:
    // Empties the stack and clears the flags (the weekday matches until a check says otherwise);
    // the date, time and zone keep their values.
    void Reset() override;
    // Throws StackFull on a seventh value; only malformed texts push that many.
    void PushNumber(std::int32_t value) override;
    void Add1900() override;
    void BuildDate() override;
    void CheckDay() override;
    void BuildTimeWithSeconds() override;
    void BuildTimeWithNoSeconds() override;
    void MakeNamedZone() override;
    // "+hhmm" and "-hhmm": the four digits are not range-checked ("+0099" is 99 minutes east).
    void MakePositiveZone() override;
    void MakeNegativeZone() override;
    void MakeMilitaryZone() override;

    // What the text held. Before a date is built it is day 0 of month 0 of year 0 (not valid).
    const DateRecord& Date() const { return date; }
    const TimeOfDay& Time() const { return time; }
    TimeZone Zone() const { return zone; }
    bool ZoneSet() const { return zoneSet; }
    bool Military() const { return military; }
    bool WeekdayMatches() const { return weekdayMatches; }

private:
    // Removes and returns the top value. Throws ParsingFailure on an empty stack, which only a
    // faulty grammar could cause.
    std::int32_t Pop();
    // Sets the zone from an offset in seconds.
    void SetZone(std::int32_t seconds);

    FiniteStack<std::int32_t, 6> numbers;
    DateRecord date{0, static_cast<Month>(0), 0};
    TimeOfDay time;
    TimeZone zone;
    bool zoneSet = false;
    bool military = false;
    bool weekdayMatches = true;
};

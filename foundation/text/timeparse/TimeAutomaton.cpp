// The actions of the time language on the value stack. Operands come off the stack in the
// reverse of the order they were written in the text (the year before the month before the day).
#include "foundation/text/timeparse/TimeAutomaton.h"

#include "foundation/core/time/DayOfWeek.h"
#include "foundation/text/grammar/ParsingFailure.h"

void TimeAutomaton::Reset() {
    numbers.PopAll();
    zoneSet = false;
    military = false;
    weekdayMatches = true;
}

void TimeAutomaton::PushNumber(std::int32_t value) {
    numbers.Push(value);
}

std::int32_t TimeAutomaton::Pop() {
    if (numbers.Count() == 0) throw ParsingFailure();
    const std::int32_t value = numbers.Top();
    numbers.Pop();
    return value;
}

void TimeAutomaton::Add1900() {
    PushNumber(Pop() + 1900);
}

// The fields come from numerals of at most four digits and from month words, so they fit.
void TimeAutomaton::BuildDate() {
    const auto year = static_cast<std::uint32_t>(Pop());
    const auto month = static_cast<Month>(Pop());
    const auto day = static_cast<unsigned char>(Pop());
    date = DateRecord(day, month, year);
}

// Works on a date that may not exist (31 Feb): its validity is checked after the parse, and
// before the weekday.
void TimeAutomaton::CheckDay() {
    weekdayMatches = static_cast<std::int32_t>(DayOfWeekIndex(date.DayOfWeek())) == Pop();
}

void TimeAutomaton::BuildTimeWithSeconds() {
    const auto second = static_cast<std::uint8_t>(Pop());
    const auto minute = static_cast<std::uint8_t>(Pop());
    const auto hour = static_cast<std::uint8_t>(Pop());
    time = TimeOfDay(hour, minute, second);
}

void TimeAutomaton::BuildTimeWithNoSeconds() {
    const auto minute = static_cast<std::uint8_t>(Pop());
    const auto hour = static_cast<std::uint8_t>(Pop());
    time = TimeOfDay(hour, minute, 0);
}

void TimeAutomaton::SetZone(std::int32_t seconds) {
    zone = TimeZone(seconds);
    zoneSet = true;
}

void TimeAutomaton::MakeNamedZone() {
    SetZone(Pop());
}

void TimeAutomaton::MakePositiveZone() {
    const std::int32_t hhmm = Pop();
    SetZone(hhmm / 100 * 3600 + hhmm % 100 * 60);
}

void TimeAutomaton::MakeNegativeZone() {
    const std::int32_t hhmm = Pop();
    SetZone(-(hhmm / 100 * 3600 + hhmm % 100 * 60));
}

void TimeAutomaton::MakeMilitaryZone() {
    SetZone(Pop());
    military = true;
}

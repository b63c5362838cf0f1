// The relevance type "time of day": midnight and noon, times read from text, taken apart into
// hours, minutes and seconds, compared, moved round midnight, subtracted and printed.
#include "relevance/types/calendar/TimeOfDayValue.h"

#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/timeparse/TextToTime.h"
#include "foundation/text/timetext/TimeToText.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"

// Keeps a clock time as one interval since midnight. This constructor reduces whatever interval it
// is given modulo one day, so 25 hours becomes 1:00 and minus 1 hour becomes 23:00. The arithmetic
// relies on that: it adds or subtracts plain intervals and hands the raw result here. The parts
// are cut out of the interval by remainder and division, while text passes through the time
// engine's whole-second TimeOfDay in both directions. The constant objects at the end register
// these functions under their relevance names.
time_of_day::time_of_day(const time_interval& sinceMidnight)
    : sinceMidnight(sinceMidnight % day_of()) {}

// The stored interval is never negative and stays below one day, so the division gives 0 to 86399
// and the cast to unsigned cannot change the value.
TimeOfDay AsTimeOfDay(const time_of_day& time) {
    TimeOfDay clock;
    clock.SetSecondOfDay(static_cast<std::uint64_t>((time.SinceMidnight() / second_of()).Value()));
    return clock;
}

// Only whole seconds come back from the engine: 1:00:00.5 sent through AsTimeOfDay and back
// returns as 1:00:00.
time_of_day AsTime_of_day(const TimeOfDay& time) {
    return time_of_day(integer(time.SecondOfDay()) * second_of());
}

// Fractions of a second count, so two times that print alike can still be unequal.
boolean operator==(const time_of_day& a, const time_of_day& b) {
    return a.SinceMidnight() == b.SinceMidnight();
}

// Order runs from midnight to the end of the day with no wrapping: 23:00 is not less than 1:00.
boolean operator<(const time_of_day& a, const time_of_day& b) {
    return a.SinceMidnight() < b.SinceMidnight();
}

boolean operator<=(const time_of_day& a, const time_of_day& b) {
    return a.SinceMidnight() <= b.SinceMidnight();
}

time_of_day operator+(const time_of_day& time, const time_interval& interval) {
    return time_of_day(time.SinceMidnight() + interval);
}

time_of_day operator+(const time_interval& interval, const time_of_day& time) {
    return time_of_day(interval + time.SinceMidnight());
}

// The difference may fall below zero before the constructor wraps it: 1:00 minus 2 hours is minus
// 1 hour, kept as 23:00.
time_of_day operator-(const time_of_day& time, const time_interval& interval) {
    return time_of_day(time.SinceMidnight() - interval);
}

// The raw difference passes through a time_of_day only to be wrapped: 1:00 minus 23:00 is minus 22
// hours, which comes out as 2 hours.
time_interval operator-(const time_of_day& a, const time_of_day& b) {
    return time_of_day(a.SinceMidnight() - b.SinceMidnight()).SinceMidnight();
}

time_of_day Midnight() {
    return time_of_day();
}

time_of_day Noon() {
    return time_of_day(integer(12) * hour_of());
}

integer HourOfDay(Of, const time_of_day& time) {
    return time.SinceMidnight() / hour_of();
}

// The remainder drops the whole hours first: 13:45:30 leaves 45 minutes 30 seconds, which holds 45
// whole minutes.
integer MinuteOfHour(Of, const time_of_day& time) {
    return (time.SinceMidnight() % hour_of()) / minute_of();
}

integer SecondOfMinute(Of, const time_of_day& time) {
    return (time.SinceMidnight() % minute_of()) / second_of();
}

// The 2 is a least width, not a limit: 7 gives "07", and a number of three digits keeps them all.
inspector_string TwoDigits(const integer& n) {
    return AsPlainInspectorString(MakeAsciiSignedDecimalNumeral64(n.Value(), 2));
}

inspector_string TwoDigitHour(Of of, const time_of_day& time) {
    return TwoDigits(HourOfDay(of, time));
}

inspector_string TwoDigitMinute(Of of, const time_of_day& time) {
    return TwoDigits(MinuteOfHour(of, time));
}

inspector_string TwoDigitSecond(Of of, const time_of_day& time) {
    return TwoDigits(SecondOfMinute(of, time));
}

// Text is read to whole seconds, so a time made here has no fraction.
time_of_day StringAsTimeOfDay(const inspector_string& text) {
    return AsTime_of_day(TextToTimeOfDay(text.Text()));
}

inspector_string TimeOfDayAsString(const time_of_day& time) {
    return AsPlainInspectorString(TimeOfDayToText(AsTimeOfDay(time)).Bytes());
}

// The full interval goes in, fraction included, which agrees with what "==" compares.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const time_of_day& time) {
    return fingerprinter << time.SinceMidnight();
}

namespace {

using Time = time_of_day;
using Interval = time_interval;
// Declares that a result follows from the arguments alone; a function that reads the clock or a
// setting must not be registered with it.
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<Time, FingerprintingChoice::fingerprinted> timeOfDayType;
// "=", "<", "<=", "unique values" with "time of day with multiplicity", "minimum", "maximum"
// and "extrema".
const ComparableInspectorRegistration<Time> comparable(pure);
// The operand types in the template arguments pick the overload of operator+ whose address is
// taken; each operand order needs its own registration.
const OperatorPlus<Time, Interval, Time> plus1(pure, &operator+);
const OperatorPlus<Interval, Time, Time> plus2(pure, &operator+);
const BinaryOperatorMinus<Time, Interval, Time> minus1(pure, &operator-);
// Time minus time yields an interval, unlike the line above, where time minus interval yields a
// time.
const BinaryOperatorMinus<Time, Time, Interval> minus2(pure, &operator-);
const GlobalProperty<Time> midnight("midnight", "midnights", &Midnight, pure);
const GlobalProperty<Time> noon("noon", "noons", &Noon, pure);
const PropertyOfObject<integer, Time> hour("hour_of_day", "hours_of_day", &HourOfDay, pure);
const PropertyOfObject<integer, Time> minute("minute_of_hour", "minutes_of_hour", &MinuteOfHour,
                                             pure);
const PropertyOfObject<integer, Time> second("second_of_minute", "seconds_of_minute",
                                             &SecondOfMinute, pure);
const PropertyOfObject<inspector_string, Time> twoDigitHour("two digit hour", "two digit hours",
                                                            &TwoDigitHour, pure);
const PropertyOfObject<inspector_string, Time>
    twoDigitMinute("two digit minute", "two digit minutes", &TwoDigitMinute, pure);
const PropertyOfObject<inspector_string, Time>
    twoDigitSecond("two digit second", "two digit seconds", &TwoDigitSecond, pure);
// The same reader serves both the named property and the cast below, so the two forms accept the
// same texts.
const NamedGlobalProperty<Time> byText("time_of_day", "times_of_day", &StringAsTimeOfDay, pure);
const Cast<inspector_string, Time> castFromString("time_of_day", &StringAsTimeOfDay, pure);
const Cast<Time, inspector_string> castToString("string", &TimeOfDayAsString, pure);

} // namespace

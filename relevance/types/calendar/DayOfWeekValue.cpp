// The relevance type "day of week": the seven weekdays by name, equality and unique values,
// moves by whole days round the week, the distance to the next occurrence of a weekday, and the
// names read from text and printed in full or in three letters.
#include "relevance/types/calendar/DayOfWeekValue.h"

#include "foundation/text/timetext/TimeNames.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/calendar/CalendarNames.h"
#include "relevance/types/core/StringFunctions.h"

namespace {

// The days of the week, sorted by their bytes for the binary search.
constexpr TokenTableAssociation<DayOfWeek> days[] = {
    {"fri", DayOfWeek::Friday},    {"friday", DayOfWeek::Friday},
    {"mon", DayOfWeek::Monday},    {"monday", DayOfWeek::Monday},
    {"sat", DayOfWeek::Saturday},  {"saturday", DayOfWeek::Saturday},
    {"sun", DayOfWeek::Sunday},    {"sunday", DayOfWeek::Sunday},
    {"thu", DayOfWeek::Thursday},  {"thursday", DayOfWeek::Thursday},
    {"tue", DayOfWeek::Tuesday},   {"tuesday", DayOfWeek::Tuesday},
    {"wed", DayOfWeek::Wednesday}, {"wednesday", DayOfWeek::Wednesday},
    {nullptr, DayOfWeek::Sunday},
};
// The keys are lower case, and a short form comes before the longer name it begins ("fri" before
// "friday"). A new key has to keep that byte order and stay ahead of the null entry.
constexpr TokenTable<DayOfWeek> table(days);

// The weekday `days` days after `day`; any count, the remainder taken round the week.
day_of_week Moved(const day_of_week& day, const integer& days) {
    const integer week(7);
    // The count is reduced before it is added, so the sum is at most 6 + 6 = 12 however large the
    // count is. This relies on integer's % giving 0 to 6 for a negative count too: Monday (1)
    // moved by -3 gives -3 % 7 = 4, then (1 + 4) % 7 = 5, Friday.
    const integer moved = (integer(day.Number()) + days % week) % week;
    return day_of_week(static_cast<DayOfWeek>(moved.Value()));
}

} // namespace

day_of_week Sunday() {
    return day_of_week(DayOfWeek::Sunday);
}
day_of_week Monday() {
    return day_of_week(DayOfWeek::Monday);
}
day_of_week Tuesday() {
    return day_of_week(DayOfWeek::Tuesday);
}
day_of_week Wednesday() {
    return day_of_week(DayOfWeek::Wednesday);
}
day_of_week Thursday() {
    return day_of_week(DayOfWeek::Thursday);
}
day_of_week Friday() {
    return day_of_week(DayOfWeek::Friday);
}
day_of_week Saturday() {
    return day_of_week(DayOfWeek::Saturday);
}

boolean operator==(const day_of_week& a, const day_of_week& b) {
    return boolean(a.Day() == b.Day());
}

boolean operator<(const day_of_week& a, const day_of_week& b) {
    return boolean(a.Number() < b.Number());
}

// The division cuts the interval to whole days before the move, so the hours left over are
// dropped: Saturday (6) plus 50 hours moves by 2 and gives (6 + 2) % 7 = 1, Monday.
day_of_week operator+(const day_of_week& day, const time_interval& interval) {
    return Moved(day, interval / day_of());
}

day_of_week operator+(const time_interval& interval, const day_of_week& day) {
    return day + interval;
}

// The interval is negated before it is rounded, so a part of a day counts as a full day back:
// Tuesday minus 36 hours moves by -2 to Sunday, while Sunday plus 36 hours moves by 1 to Monday.
// Adding an interval and then subtracting it need not lead back to the start.
day_of_week operator-(const day_of_week& day, const time_interval& interval) {
    return day + (-interval);
}

// The remainder keeps the result from going negative: Sunday (0) minus Saturday (6) is -6 % 7 = 1
// day, and equal weekdays give zero. FirstDayOfWeek for dates depends on this when it steps
// forward from the first of a month.
time_interval operator-(const day_of_week& a, const day_of_week& b) {
    return ((integer(a.Number()) - integer(b.Number())) % integer(7)) * day_of();
}

day_of_week StringAsDayOfWeek(const inspector_string& text) {
    const DayOfWeek* day = LookUpCalendarName(table, text.Bytes());
    if (day == nullptr) throw NoSuchObject();
    return day_of_week(*day);
}

inspector_string DayOfWeekAsString(const day_of_week& day) {
    return AsPlainInspectorString(NameBytes(FullNameOfDayOfWeek(day.Day())));
}

inspector_string DayOfWeekAsThreeLetters(const day_of_week& day) {
    return AsPlainInspectorString(NameBytes(DayOfWeekToText(day.Day())));
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const day_of_week& day) {
    // The cast loses nothing, because the constructor admits only 0 to 6. The width is part of the
    // fingerprint: writing the 64-bit number instead would feed different bytes.
    FingerprintBytewise(fingerprinter, static_cast<std::uint8_t>(day.Number()));
    return fingerprinter;
}

namespace {

using Day = day_of_week;
using Interval = time_interval;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<Day, FingerprintingChoice::fingerprinted> dayOfWeekType;
// "unique values" with "day of week with multiplicity"; weekdays have no order relation.
const UniqueValuesInspectorRegistration<Day> uniqueValues(pure);
const RelationEqual<Day, Day> equal(pure);
const GlobalProperty<Day> sunday("sunday", "sundays", &Sunday, pure);
const GlobalProperty<Day> monday("monday", "mondays", &Monday, pure);
const GlobalProperty<Day> tuesday("tuesday", "tuesdays", &Tuesday, pure);
const GlobalProperty<Day> wednesday("wednesday", "wednesdays", &Wednesday, pure);
const GlobalProperty<Day> thursday("thursday", "thursdays", &Thursday, pure);
const GlobalProperty<Day> friday("friday", "fridays", &Friday, pure);
const GlobalProperty<Day> saturday("saturday", "saturdays", &Saturday, pure);
// The name operator+ stands for several overloads here, so the operand and result types in the
// template arguments select which function's address is taken.
const OperatorPlus<Day, Interval, Day> plus1(pure, &operator+);
const OperatorPlus<Interval, Day, Day> plus2(pure, &operator+);
const BinaryOperatorMinus<Day, Interval, Day> minus1(pure, &operator-);
const BinaryOperatorMinus<Day, Day, Interval> minus2(pure, &operator-);
// The named property and the cast from a string share one function, so both accept the same names
// and fail alike.
const NamedGlobalProperty<Day> dayOfWeek("day_of_week", "days_of_week", &StringAsDayOfWeek, pure);
const Cast<inspector_string, Day> castFromString("day_of_week", &StringAsDayOfWeek, pure);
const Cast<Day, inspector_string> castToString("string", &DayOfWeekAsString, pure);
const Cast<Day, inspector_string> castToThreeLetters("three letters", &DayOfWeekAsThreeLetters,
                                                     pure);

} // namespace

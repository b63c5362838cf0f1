// The relevance type "date": dates taken apart, built from month phrases, first weekdays and "&"
// of their parts, compared, moved by months and days, subtracted, read from text and printed,
// dated from times in a zone, and joined with zoned times of day into times. The current date
// and its parts live in CurrentDate.cpp.
#include "relevance/types/calendar/InspectorDate.h"

#include "foundation/text/timeparse/TextToTime.h"
#include "foundation/text/timetext/ComposedText.h"
#include "foundation/text/timetext/TimeToText.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"
#include "relevance/types/time/DependencyNode.h"

#include <cstdint>

namespace {

// The greatest absolute day number the time engine holds.
constexpr std::int64_t lastAbsoluteDay = 0xFFFFFFFF;

// Each part is built by its own type, and the inspector_date constructor then checks them
// together: day 29 of February passes for 2024 and throws NoSuchObject for 2023.
inspector_date DateIn(Month month, const integer& day, const integer& yearNumber) {
    return inspector_date(day_of_month(day),
                          month_and_year(month_of_year(month), year(yearNumber)));
}

inspector_date FirstOf(DayOfWeek weekday, const month_and_year& month) {
    return FirstDayOfWeek(day_of_week(weekday), Of{}, month);
}

// The date is built on the first call and kept. As a local static it does not depend on the order
// in which namespace-scope objects of different source files are initialized, and its construction
// is guarded against concurrent first calls.
const inspector_date& January1970() {
    static const inspector_date date = AsInspectorDate(DateRecord(1, Month::January, 1970));
    return date;
}

} // namespace

inspector_date::inspector_date(const day_of_month& day, const month_and_year& monthAndYear)
    : day(day), monthAndYear(monthAndYear) {
    CheckValidity();
}

void inspector_date::CheckValidity() const {
    // Days() is the month's length in its own year, so this is stricter than the leap-year limit
    // of day_of_year. Only the upper bound is checked here; day 0 has to be kept out before, by
    // day_of_month or by AsInspectorDate.
    if (day.Day().Value() > monthAndYear.Days()) throw NoSuchObject();
}

// A day that fits its month in a given year also fits the month's leap-year length, so the check
// in day_of_year has nothing to reject here.
day_of_year inspector_date::DayOfYear() const {
    return day_of_year(monthAndYear.Month(), day);
}

// Converts to the time engine's record, which does the calendar arithmetic for weekdays, day
// numbers, differences and text. The narrowing of the day loses nothing, since a checked date has
// a day of at most 31.
DateRecord AsDateRecord(const inspector_date& date) {
    return DateRecord(static_cast<unsigned char>(date.Day().Day().Value()),
                      date.MonthAndYear().Month().Value(),
                      static_cast<std::uint32_t>(date.MonthAndYear().Year().Number().Value()));
}

// The way back from the time engine: parsed text, moved day numbers and dates of moments pass
// through here. The day and year are tested before the value types are built from them, so a
// record outside their ranges ends as NoSuchObject. A day that is in range but wrong for its
// month, such as April 31, is caught by the inspector_date constructor.
inspector_date AsInspectorDate(const DateRecord& record) {
    if (record.day == 0 || record.day > 31) throw NoSuchObject();
    const month_of_year month(record.month);
    if (record.year > year::last) throw NoSuchObject();
    return inspector_date(day_of_month(integer(record.day)),
                          month_and_year(month, year(integer(record.year))));
}

boolean operator==(const inspector_date& a, const inspector_date& b) {
    return boolean(a.MonthAndYear() == b.MonthAndYear() && a.Day() == b.Day());
}

boolean operator<(const inspector_date& a, const inspector_date& b) {
    // Month and year decide first, and the day only breaks a tie, so the order is that of the
    // calendar: January 31, 2024 comes before February 1, 2024.
    if (a.MonthAndYear() == b.MonthAndYear()) return a.Day() < b.Day();
    return a.MonthAndYear() < b.MonthAndYear();
}

boolean operator<=(const inspector_date& a, const inspector_date& b) {
    if (a.MonthAndYear() == b.MonthAndYear()) return a.Day() <= b.Day();
    return a.MonthAndYear() < b.MonthAndYear();
}

day_of_month DayOfMonthOfDate(const inspector_date& date) {
    return date.Day();
}

month_of_year MonthOfDate(const inspector_date& date) {
    return date.MonthAndYear().Month();
}

year YearOfDate(const inspector_date& date) {
    return date.MonthAndYear().Year();
}

day_of_week DayOfWeekOfDate(const inspector_date& date) {
    // The weekday is not stored in the date but worked out by the record at each call; the
    // day_of_week constructor then checks its range.
    return day_of_week(AsDateRecord(date).DayOfWeek());
}

day_of_year DayOfYearOfDate(const inspector_date& date) {
    return date.DayOfYear();
}

month_and_year MonthAndYearOfDate(const inspector_date& date) {
    return date.MonthAndYear();
}

// The day is the phrase's index and the year number its object, as in "january 5 of 2024". The Of
// parameter carries no data; it only marks the place of "of" in the signature that the
// registration expects.
inspector_date JanuaryIntegerOfInteger(const integer& day, Of, const integer& yearNumber) {
    return DateIn(Month::January, day, yearNumber);
}
inspector_date FebruaryIntegerOfInteger(const integer& day, Of, const integer& yearNumber) {
    return DateIn(Month::February, day, yearNumber);
}
inspector_date MarchIntegerOfInteger(const integer& day, Of, const integer& yearNumber) {
    return DateIn(Month::March, day, yearNumber);
}
inspector_date AprilIntegerOfInteger(const integer& day, Of, const integer& yearNumber) {
    return DateIn(Month::April, day, yearNumber);
}
inspector_date MayIntegerOfInteger(const integer& day, Of, const integer& yearNumber) {
    return DateIn(Month::May, day, yearNumber);
}
inspector_date JuneIntegerOfInteger(const integer& day, Of, const integer& yearNumber) {
    return DateIn(Month::June, day, yearNumber);
}
inspector_date JulyIntegerOfInteger(const integer& day, Of, const integer& yearNumber) {
    return DateIn(Month::July, day, yearNumber);
}
inspector_date AugustIntegerOfInteger(const integer& day, Of, const integer& yearNumber) {
    return DateIn(Month::August, day, yearNumber);
}
inspector_date SeptemberIntegerOfInteger(const integer& day, Of, const integer& yearNumber) {
    return DateIn(Month::September, day, yearNumber);
}
inspector_date OctoberIntegerOfInteger(const integer& day, Of, const integer& yearNumber) {
    return DateIn(Month::October, day, yearNumber);
}
inspector_date NovemberIntegerOfInteger(const integer& day, Of, const integer& yearNumber) {
    return DateIn(Month::November, day, yearNumber);
}
inspector_date DecemberIntegerOfInteger(const integer& day, Of, const integer& yearNumber) {
    return DateIn(Month::December, day, yearNumber);
}

// Starts at day 1 and steps forward by the distance from its weekday to the wanted one. As that
// distance is 0 to 6 days, the result is day 1 to 7 and stays in the month. If the month begins on
// a Wednesday (3) and Monday (1) is wanted, (1 - 3) % 7 = 5 days lead to the 6th.
inspector_date FirstDayOfWeek(const day_of_week& weekday, Of, const month_and_year& month) {
    const inspector_date first(day_of_month(integer(1)), month);
    return first + (weekday - DayOfWeekOfDate(first));
}

inspector_date FirstSunday(const month_and_year& month) {
    return FirstOf(DayOfWeek::Sunday, month);
}
inspector_date FirstMonday(const month_and_year& month) {
    return FirstOf(DayOfWeek::Monday, month);
}
inspector_date FirstTuesday(const month_and_year& month) {
    return FirstOf(DayOfWeek::Tuesday, month);
}
inspector_date FirstWednesday(const month_and_year& month) {
    return FirstOf(DayOfWeek::Wednesday, month);
}
inspector_date FirstThursday(const month_and_year& month) {
    return FirstOf(DayOfWeek::Thursday, month);
}
inspector_date FirstFriday(const month_and_year& month) {
    return FirstOf(DayOfWeek::Friday, month);
}
inspector_date FirstSaturday(const month_and_year& month) {
    return FirstOf(DayOfWeek::Saturday, month);
}

inspector_date DayAndMonthAndYear(const day_of_month& day, const month_and_year& month) {
    return inspector_date(day, month);
}

inspector_date MonthAndYearAndDay(const month_and_year& month, const day_of_month& day) {
    return inspector_date(day, month);
}

// A day of year may be February 29 without a year; only here, with the year known, is it checked
// against the real length. Joined with 2024 it gives a date, joined with 2023 it throws
// NoSuchObject.
inspector_date DayOfYearAndYear(const day_of_year& day, const year& y) {
    return inspector_date(day.Day(), month_and_year(day.Month(), y));
}

inspector_date YearAndDayOfYear(const year& y, const day_of_year& day) {
    return DayOfYearAndYear(day, y);
}

inspector_date DayOfYearAndMonthAndYear(const day_of_year& day, const month_and_year& month) {
    // The month is named on both sides, and the two have to agree: January 5 joined with February
    // 2024 throws instead of one month winning over the other.
    if (!(day.Month() == month.Month())) throw NoSuchObject();
    return inspector_date(day.Day(), month);
}

inspector_date MonthAndYearAndDayOfYear(const month_and_year& month, const day_of_year& day) {
    return DayOfYearAndMonthAndYear(day, month);
}

// Only the month and year move, and the constructor checks the kept day again. January 31, 2024
// plus one month throws, because there is no February 31, and February 29, 2024 plus 12 months
// throws, because February 2025 has 28 days. So two moves of one month can fail where a single
// move of two months succeeds.
inspector_date operator+(const inspector_date& date, const month_count& count) {
    return inspector_date(date.Day(), date.MonthAndYear() + count);
}

inspector_date operator+(const month_count& count, const inspector_date& date) {
    return date + count;
}

inspector_date operator-(const inspector_date& date, const month_count& count) {
    return date + (-count);
}

// Moves along the engine's running day number, so month ends, leap days and year ends need no
// treatment here: February 28, 2024 plus 2 days is March 1, 2024. This differs from the move of a
// day_of_year, which has to stop at the end of February because its year is unknown.
inspector_date operator+(const inspector_date& date, const time_interval& interval) {
    const integer absoluteDay(std::int64_t{AsDateRecord(date).AbsoluteDay()});
    // The interval counts only in whole days, rounded down: plus 47 hours moves one day on, plus
    // -1 hour moves one day back.
    const integer moved = absoluteDay + interval / day_of();
    // The test has to come before the cast to 32 bits below: a day number of -1 would otherwise
    // wrap to 4294967295 and name a day in the far future.
    if (moved.Value() < 0 || moved.Value() > lastAbsoluteDay) throw NoSuchObject();
    DateRecord record;
    record.SetAbsoluteDay(static_cast<std::uint32_t>(moved.Value()));
    // A day number that fits 32 bits can still lie after the last year a date may hold;
    // AsInspectorDate turns that case into NoSuchObject.
    return AsInspectorDate(record);
}

inspector_date operator+(const time_interval& interval, const inspector_date& date) {
    return date + interval;
}

// Negating before rounding makes a part of a day count as a full day back: March 10 minus 36 hours
// is March 8, while March 10 plus 36 hours is March 11.
inspector_date operator-(const inspector_date& date, const time_interval& interval) {
    return date + (-interval);
}

// Both dates carry their year, so the count is exact across February: March 1 minus February 28 is
// 2 days in 2024 and 1 day in 2023.
time_interval operator-(const inspector_date& a, const inspector_date& b) {
    const std::int64_t days = AsDateRecord(a) - AsDateRecord(b);
    return integer(days) * day_of();
}

// The parser's record goes through AsInspectorDate like the others, so text has to name a date
// within the range of this type as well as be readable.
inspector_date StringAsDate(const inspector_string& text) {
    return AsInspectorDate(TextToDate(text.Text()));
}

inspector_string DateAsString(const inspector_date& date) {
    // Room for every digit of the last year: "Fri, 31 Dec 999999".
    constexpr std::uint32_t room = 18;
    // The room counts the characters of the longest text: 4 for the weekday and comma, 2 for the
    // day, 3 for the month, 6 for the year and 3 spaces make 18. A last year with more digits
    // would need more room.
    const DateRecord record = AsDateRecord(date);
    return AsPlainInspectorString(ComposeText<room>([&](Buffer& out) { out << record; }).Bytes());
}

// One moment can fall on different dates in different zones: 23:00 universal time is already the
// next day in a zone two hours ahead. The zone is therefore an explicit index, and the result
// depends on nothing but the arguments.
inspector_date DateOfMoment(const time_zone& zone, Of, const moment& at) {
    return AsInspectorDate(DateOf(at, AsEngineTimeZone(zone)));
}

// The zone is not an argument here but comes from the machine's setting, which is why this cast is
// registered with a dependency on the time zone.
inspector_date asLocalDate(const moment& at) {
    return AsInspectorDate(LocalDateOf(at));
}

inspector_date asUniversalDate(const moment& at) {
    return AsInspectorDate(UniversalDateOf(at));
}

moment DateAndTime(const inspector_date& date, const zoned_time_of_day& time) {
    // The date becomes the days since January 1, 1970, then the time since midnight and the zone's
    // shift are added. The shift leads from the zone's clock to universal time: for a zone five
    // hours behind, 22:00 plus 5 hours is 03:00 on the following universal day. The sum is taken
    // on moments and intervals, so crossing midnight needs no separate step.
    return january_1_1970 + (date - January1970()) + time.Time().SinceMidnight() +
           time.Zone().ToUniversal();
}

moment TimeAndDate(const zoned_time_of_day& time, const inspector_date& date) {
    return DateAndTime(date, time);
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const inspector_date& date) {
    // The day goes in before the month and year, the reverse of the order used for day_of_year.
    // The order is part of the fingerprint and must stay as it is for equal dates to keep theirs.
    return fingerprinter << date.Day() << date.MonthAndYear();
}

namespace {

using Date = inspector_date;
using Interval = time_interval;
using Count = month_count;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;
// Marks a result that also depends on the time zone setting. Registering such a function as pure
// would claim that its result stays the same when the zone changes.
constexpr FingerprintFunction localZone = &DependsOn<&TimeZoneDependency>;

const Type<Date, FingerprintingChoice::fingerprinted> dateType;
// "=", "<", "<=", "unique values" with "date with multiplicity", "minimum", "maximum" and
// "extrema".
const ComparableInspectorRegistration<Date> comparable(pure);
// In Property the object type comes first and the result second, while PropertyByIndexOfObject
// below names the result first, then the index, then the object. The first weekdays further down
// are therefore Property<month_and_year, Date>.
const Property<Date, day_of_month> dayOfMonth("day_of_month", "days_of_month", &DayOfMonthOfDate,
                                              pure);
const Property<Date, month_of_year> month("month", "months", &MonthOfDate, pure);
const Property<Date, year> yearOf("year", "years", &YearOfDate, pure);
const Property<Date, day_of_week> dayOfWeek("day_of_week", "days_of_week", &DayOfWeekOfDate, pure);
const Property<Date, day_of_year> dayOfYear("day_of_year", "days_of_year", &DayOfYearOfDate, pure);
const Property<Date, month_and_year> monthAndYear("month_and_year", "months_and_years",
                                                  &MonthAndYearOfDate, pure);
const PropertyByIndexOfObject<Date, integer, integer> january("january", "januarys",
                                                              &JanuaryIntegerOfInteger, pure);
const PropertyByIndexOfObject<Date, integer, integer> february("february", "februarys",
                                                               &FebruaryIntegerOfInteger, pure);
const PropertyByIndexOfObject<Date, integer, integer> march("march", "marchs",
                                                            &MarchIntegerOfInteger, pure);
const PropertyByIndexOfObject<Date, integer, integer> april("april", "aprils",
                                                            &AprilIntegerOfInteger, pure);
const PropertyByIndexOfObject<Date, integer, integer> may("may", "mays", &MayIntegerOfInteger,
                                                          pure);
const PropertyByIndexOfObject<Date, integer, integer> june("june", "junes", &JuneIntegerOfInteger,
                                                           pure);
const PropertyByIndexOfObject<Date, integer, integer> july("july", "julys", &JulyIntegerOfInteger,
                                                           pure);
const PropertyByIndexOfObject<Date, integer, integer> august("august", "augusts",
                                                             &AugustIntegerOfInteger, pure);
const PropertyByIndexOfObject<Date, integer, integer> september("september", "septembers",
                                                                &SeptemberIntegerOfInteger, pure);
const PropertyByIndexOfObject<Date, integer, integer> october("october", "octobers",
                                                              &OctoberIntegerOfInteger, pure);
const PropertyByIndexOfObject<Date, integer, integer> november("november", "novembers",
                                                               &NovemberIntegerOfInteger, pure);
const PropertyByIndexOfObject<Date, integer, integer> december("december", "decembers",
                                                               &DecemberIntegerOfInteger, pure);
// This form takes the weekday as a value, and the seven phrases that follow name it in the phrase
// itself. Both end in FirstDayOfWeek, so they agree for the same month.
const PropertyByIndexOfObject<Date, day_of_week, month_and_year> first("first", "firsts",
                                                                       &FirstDayOfWeek, pure);
const Property<month_and_year, Date> firstSunday("first sunday", "first sundays", &FirstSunday,
                                                 pure);
const Property<month_and_year, Date> firstMonday("first monday", "first mondays", &FirstMonday,
                                                 pure);
const Property<month_and_year, Date> firstTuesday("first tuesday", "first tuesdays", &FirstTuesday,
                                                  pure);
const Property<month_and_year, Date> firstWednesday("first wednesday", "first wednesdays",
                                                    &FirstWednesday, pure);
const Property<month_and_year, Date> firstThursday("first thursday", "first thursdays",
                                                   &FirstThursday, pure);
const Property<month_and_year, Date> firstFriday("first friday", "first fridays", &FirstFriday,
                                                 pure);
const Property<month_and_year, Date> firstSaturday("first saturday", "first saturdays",
                                                   &FirstSaturday, pure);
// The operand types choose the function for "&", and each pair is registered in both orders. The
// second function of a pair passes its operands to the same construction, so the order in a phrase
// does not change the date.
const OperatorConcatenate<day_of_month, month_and_year, Date> dayAndMonth(pure,
                                                                          &DayAndMonthAndYear);
const OperatorConcatenate<month_and_year, day_of_month, Date> monthAndDay(pure,
                                                                          &MonthAndYearAndDay);
const OperatorConcatenate<day_of_year, year, Date> dayOfYearAndYear(pure, &DayOfYearAndYear);
const OperatorConcatenate<year, day_of_year, Date> yearAndDayOfYear(pure, &YearAndDayOfYear);
const OperatorConcatenate<day_of_year, month_and_year, Date>
    dayOfYearAndMonth(pure, &DayOfYearAndMonthAndYear);
const OperatorConcatenate<month_and_year, day_of_year, Date>
    monthAndDayOfYear(pure, &MonthAndYearAndDayOfYear);
const OperatorPlus<Date, Count, Date> plusMonths1(pure, &operator+);
const OperatorPlus<Count, Date, Date> plusMonths2(pure, &operator+);
const BinaryOperatorMinus<Date, Count, Date> minusMonths(pure, &operator-);
// Months and days are separate operand types with separate overloads: a month_count keeps the day
// number and may fail, a time_interval counts days and runs over month ends.
const OperatorPlus<Date, Interval, Date> plusDays1(pure, &operator+);
const OperatorPlus<Interval, Date, Date> plusDays2(pure, &operator+);
const BinaryOperatorMinus<Date, Interval, Date> minusDays(pure, &operator-);
const BinaryOperatorMinus<Date, Date, Interval> distance(pure, &operator-);
const NamedGlobalProperty<Date> byText("date", "dates", &StringAsDate, pure);
const Cast<inspector_string, Date> castFromString("date", &StringAsDate, pure);
const Cast<Date, inspector_string> castToString("string", &DateAsString, pure);
const OperatorConcatenate<Date, zoned_time_of_day, moment> dateAndTime(pure, &DateAndTime);
const OperatorConcatenate<zoned_time_of_day, Date, moment> timeAndDate(pure, &TimeAndDate);
// The name "date" is shared with the property that reads text. That one takes a string alone, and
// this one a zone as index and a moment as object, so the operand types tell them apart.
const PropertyByIndexOfObject<Date, time_zone, moment> dateOfTime("date", "dates", &DateOfMoment,
                                                                  pure);
// Of the two casts from a moment only this one reads the zone setting; the universal one below
// uses a fixed zone and can stay pure.
const Cast<moment, Date> castToLocalDate("local date", &asLocalDate, localZone);
const Cast<moment, Date> castToUniversalDate("universal date", &asUniversalDate, pure);

} // namespace

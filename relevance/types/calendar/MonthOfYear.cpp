// The relevance type "month": the twelve months by name, from numbers and from text, compared,
// moved round the year by numbers of months, subtracted, and printed by name, in three letters,
// in two digits or as an integer.
#include "relevance/types/calendar/MonthOfYear.h"

#include "foundation/text/timetext/TimeNames.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/calendar/CalendarNames.h"
#include "relevance/types/core/StringFunctions.h"

#include <string>

namespace {

// The months' names and abbreviations, sorted by their bytes for the binary search.
constexpr TokenTableAssociation<Month> names[] = {
    {"apr", Month::April},           {"april", Month::April},       {"aug", Month::August},
    {"august", Month::August},       {"dec", Month::December},      {"december", Month::December},
    {"feb", Month::February},        {"febr", Month::February},     {"february", Month::February},
    {"jan", Month::January},         {"january", Month::January},   {"jul", Month::July},
    {"july", Month::July},           {"jun", Month::June},          {"june", Month::June},
    {"mar", Month::March},           {"march", Month::March},       {"may", Month::May},
    {"nov", Month::November},        {"november", Month::November}, {"oct", Month::October},
    {"october", Month::October},     {"sep", Month::September},     {"sept", Month::September},
    {"september", Month::September}, {nullptr, Month::January},
};
// A new spelling must go in at its place in byte order, or the binary search can miss it or its
// neighbours. A month may have several spellings, as "sep", "sept" and "september" do; "may"
// stands once because its short and full forms are the same.
constexpr TokenTable<Month> table(names);

// The cast checks nothing, so the caller must pass 1 to 12. IntegerAsMonth tests the range first,
// and the addition gets there by its remainder plus 1.
month_of_year MonthNumbered(std::int64_t number) {
    return month_of_year(static_cast<Month>(number));
}

} // namespace

// The twelve functions from here on exist so that their addresses can be registered as world
// properties. This one is also the zero point from which a month and year counts its carried
// months.
month_of_year January() {
    return month_of_year(Month::January);
}
month_of_year February() {
    return month_of_year(Month::February);
}
month_of_year March() {
    return month_of_year(Month::March);
}
month_of_year April() {
    return month_of_year(Month::April);
}
month_of_year May() {
    return month_of_year(Month::May);
}
month_of_year June() {
    return month_of_year(Month::June);
}
month_of_year July() {
    return month_of_year(Month::July);
}
month_of_year August() {
    return month_of_year(Month::August);
}
month_of_year September() {
    return month_of_year(Month::September);
}
month_of_year October() {
    return month_of_year(Month::October);
}
month_of_year November() {
    return month_of_year(Month::November);
}
month_of_year December() {
    return month_of_year(Month::December);
}

boolean operator==(const month_of_year& a, const month_of_year& b) {
    return boolean(a.Number() == b.Number());
}

// The order is that of one calendar year and does not wrap, unlike the subtraction: January is
// less than November, yet January minus November is 2 months.
boolean operator<(const month_of_year& a, const month_of_year& b) {
    return boolean(a.Number() < b.Number());
}

boolean operator<=(const month_of_year& a, const month_of_year& b) {
    return boolean(a.Number() <= b.Number());
}

// Works on months numbered from 0, so that the remainder wraps December to January, then adds 1
// back. November plus 3 is (10 + 3) % 12 + 1 = 2, February; January plus -1 is (0 + 11) % 12 + 1 =
// 12, December.
month_of_year operator+(const month_of_year& month, const month_count& count) {
    const integer twelve(12);
    // Reducing the count first keeps the sum below at 22 or less, so even the greatest count
    // cannot overflow. The remainder takes the sign of the divisor, so a negative count becomes a
    // step forward of 0 to 11.
    const integer forward = count.Count() % twelve;
    return MonthNumbered(((integer(month.Number() - 1) + forward) % twelve).Value() + 1);
}

month_of_year operator+(const month_count& count, const month_of_year& month) {
    return month + count;
}

month_of_year operator-(const month_of_year& month, const month_count& count) {
    return month + (-count);
}

// Gives the steps forward from b to a, always 0 to 11 and never negative: November minus January
// is 10, and January minus November is -10 % 12 = 2. The arithmetic of month and year values
// depends on this range when it works out the year.
month_count operator-(const month_of_year& a, const month_of_year& b) {
    return month_count((integer(a.Number()) - integer(b.Number())) % integer(12));
}

month_of_year IntegerAsMonth(const integer& number) {
    // The test must come before the conversion, which would otherwise turn 0 or 13 into a month
    // that does not exist.
    if (number.Value() < 1 || number.Value() > 12) throw NoSuchObject();
    return MonthNumbered(number.Value());
}

integer MonthAsInteger(const month_of_year& month) {
    return integer(month.Number());
}

month_of_year StringAsMonth(const inspector_string& text) {
    const Month* month = LookUpCalendarName(table, text.Bytes());
    // A null result means that the text is no known spelling, so this has to precede the
    // dereference. Abbreviations are accepted but not kept: "sept" becomes September and prints in
    // full.
    if (month == nullptr) throw NoSuchObject();
    return month_of_year(*month);
}

inspector_string MonthAsString(const month_of_year& month) {
    return AsPlainInspectorString(NameBytes(FullNameOfMonth(month.Value())));
}

inspector_string MonthAsThreeLetters(const month_of_year& month) {
    return AsPlainInspectorString(NameBytes(MonthToText(month.Value())));
}

inspector_string MonthAsTwoDigits(const month_of_year& month) {
    return AsPlainInspectorString(NameBytes(MonthToTwoDigits(month.Value())));
}

// Both parts are copied by their sizes, so neither needs a terminating zero. The number is written
// as an integer without padding, so year 5 gives "January 5"; the text form of a month and year
// comes from here.
inspector_string MonthNameAndNumber(const month_of_year& month, const integer& number) {
    const ConstData name = NameBytes(FullNameOfMonth(month.Value()));
    const inspector_string digits = asString(number);
    std::string text(reinterpret_cast<const char*>(name.begin()), name.Size());
    text += ' ';
    text.append(reinterpret_cast<const char*>(digits.Bytes().begin()), digits.Bytes().Size());
    return AsPlainInspectorString(ConstData(text));
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const month_of_year& month) {
    // The number from 1 to 12 fits one byte without loss. The width is part of the fingerprint: a
    // wider type would feed in more bytes and change the result, also for the values that contain
    // a month.
    FingerprintBytewise(fingerprinter, static_cast<std::uint8_t>(month.Number()));
    return fingerprinter;
}

namespace {

using Count = month_count;
// States that a result follows from the arguments alone, which holds for every function registered
// below: none of them reads the clock or a time zone.
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<month_of_year, FingerprintingChoice::fingerprinted> monthType;
// "=", "<", "<=", "unique values" with "month with multiplicity", "minimum", "maximum" and
// "extrema".
const ComparableInspectorRegistration<month_of_year> comparable(pure);
const GlobalProperty<month_of_year> january("january", "januarys", &January, pure);
const GlobalProperty<month_of_year> february("february", "februarys", &February, pure);
const GlobalProperty<month_of_year> march("march", "marchs", &March, pure);
const GlobalProperty<month_of_year> april("april", "aprils", &April, pure);
const GlobalProperty<month_of_year> may("may", "mays", &May, pure);
const GlobalProperty<month_of_year> june("june", "junes", &June, pure);
const GlobalProperty<month_of_year> july("july", "julys", &July, pure);
const GlobalProperty<month_of_year> august("august", "augusts", &August, pure);
const GlobalProperty<month_of_year> september("september", "septembers", &September, pure);
const GlobalProperty<month_of_year> october("october", "octobers", &October, pure);
const GlobalProperty<month_of_year> november("november", "novembers", &November, pure);
const GlobalProperty<month_of_year> december("december", "decembers", &December, pure);
const OperatorPlus<month_of_year, Count, month_of_year> plus1(pure, &operator+);
const OperatorPlus<Count, month_of_year, month_of_year> plus2(pure, &operator+);
const BinaryOperatorMinus<month_of_year, Count, month_of_year> minus1(pure, &operator-);
const BinaryOperatorMinus<month_of_year, month_of_year, Count> minus2(pure, &operator-);
// "month 3" and the cast "3 as month" share one function, so both have no value for a number
// outside 1 to 12.
const PropertyByIndexOfWorld<month_of_year, integer> byNumber("month", "months", &IntegerAsMonth,
                                                              pure);
const Cast<integer, month_of_year> castFromInteger("month", &IntegerAsMonth, pure);
const Cast<month_of_year, integer> castToInteger("integer", &MonthAsInteger, pure);
// The name is a string here, as in month "march", which keeps this apart from the numbered form of
// the same property. The cast from a string below uses the same lookup.
const NamedGlobalProperty<month_of_year> byName("month", "months", &StringAsMonth, pure);
const Cast<inspector_string, month_of_year> castFromString("month", &StringAsMonth, pure);
// Three casts turn a month into a string, and the cast's name picks the form: March is "March",
// "Mar" or "03".
const Cast<month_of_year, inspector_string> castToString("string", &MonthAsString, pure);
const Cast<month_of_year, inspector_string> castToThreeLetters("three letters",
                                                               &MonthAsThreeLetters, pure);
const Cast<month_of_year, inspector_string> castToTwoDigits("two digits", &MonthAsTwoDigits, pure);

} // namespace

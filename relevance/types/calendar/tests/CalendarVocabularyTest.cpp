// Every type, property, cast and operator of the calendar types is in the global registry with
// the types and the fingerprint function it was registered with: a registration that the linker
// dropped, one that names a wrong type, or a reading of the clock, the local zone or the current
// date that forgot its dependency fails here.
#include "relevance/engine/fingerprint/GlobalDependency.h"
#include "relevance/types/calendar/CurrentDate.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "relevance/types/time/TimeZoneValue.h"

#include <gtest/gtest.h>

#include <string>

using namespace corevocabulary;

namespace {

// Expected fingerprint function of a row whose result follows from its operands and argument
// alone. Registrations are told apart by function address, so a row changes from this to another
// constant only when its property starts or stops reading something outside its parameters.
constexpr FingerprintFunction pure = &DependsOnlyOnParameters;
// Each dependency given to the template makes a distinct function with its own address, so a
// registration that names some other dependency does not compare equal to this one. The cast of a
// time to its local date expects it.
constexpr FingerprintFunction localZone = &DependsOn<&TimeZoneDependency>;
// Expected on the seven "current ..." properties taken from the date that a thread keeps. It is a
// different function from DependsOnCurrentDate, which the global dependency entry carries; the two
// cannot be exchanged in these tests.
constexpr FingerprintFunction today = &CurrentDateDependencyNodeFunction;

// Type names as the registry spells them, with blanks; the properties and casts that make such
// values use underscores, as in "day_of_week" for "day of week". Two tests loop over this list, so
// a type added here must also have the aggregates and comparisons, or be named in the skip of the
// aggregates test.
const char* const calendarTypes[] = {"number of months",
                                     "day of week",
                                     "day of month",
                                     "month",
                                     "year",
                                     "day of year",
                                     "month and year",
                                     "time of day",
                                     "time of day with time zone",
                                     "date"};

// TypeNamed reports an unknown name by throwing, so a type that never reached the registry shows
// as an exception here. The expectations are not fatal: one run names all the missing types, not
// just the first.
TEST(CalendarVocabulary, EveryTypeIsRegisteredWithItsMultiplicityType) {
    for (const char* name : calendarTypes) {
        EXPECT_NO_THROW(TypeNamed(name)) << '"' << name << '"';
        // The companion type's name is the plain name with a fixed suffix, so "date" gives "date
        // with multiplicity". It is the type that "unique values" returns, and without it that
        // property would have no result type.
        const std::string derived = std::string(name) + " with multiplicity";
        EXPECT_NO_THROW(TypeNamed(derived.c_str())) << '"' << derived << '"';
    }
}

// Looks for the dependency among all registered ones by walking their indexes, so the test does
// not rely on the place where registration put it.
TEST(CalendarVocabulary, TheCurrentDateIsAGlobalDependency) {
    bool found = false;
    for (std::uint32_t n = 0; n < GlobalDependencyCount(); ++n) {
        // Lookup is by index and the entry says for itself whether it was found; that flag is
        // tested before the name and the function are compared.
        const GlobalDependencyEntry entry = LookupGlobalDependency(n);
        // Once true, the flag stays true, so later entries cannot undo a match. Name and function
        // must agree within one entry: the right name with another function, next to a second
        // entry with the right function, still counts as not found.
        found = found || (entry.found && entry.name == ConstData("CurrentDateDependency") &&
                          entry.fingerprint == &DependsOnCurrentDate);
    }
    // Checked once after the loop, so an empty registry, for which the loop body never runs, fails
    // as well.
    EXPECT_TRUE(found);
}

// Requires the same five properties and three comparisons of each type in the list that has an
// order and aggregates. A type that lacks even one of them must be skipped here and have its own
// expectations, as the next test does for two types.
TEST(CalendarVocabulary, TheComparableTypesHaveTheirAggregates) {
    for (const char* name : calendarTypes) {
        // The copy into a string makes the comparisons below compare characters; comparing the raw
        // pointers with literals would compare addresses.
        const std::string type = name;
        if (type == "day of week" || type == "time of day with time zone") continue;
        // The extrema come back as a pair type whose name has a blank inside each parenthesis: for
        // "month" it is "( month, month )". The text must match to the blank, or the row names a
        // type that is not the registered one.
        const std::string pair = "( " + type + ", " + type + " )";
        const std::string derived = type + " with multiplicity";
        // The rows borrow the characters of the two strings through c_str(), so both must stay
        // alive and unchanged until the call returns. The first two rows form a chain: "unique
        // value" leads from the type to its companion, and "multiplicity" from the companion to an
        // integer.
        ExpectProperties({
            {name, "unique value", "unique values", "", derived.c_str(), pure},
            {derived.c_str(), "multiplicity", "multiplicities", "", "integer", pure},
            {name, "minimum", "minima", "", name, pure},
            {name, "maximum", "maxima", "", name, pure},
            {name, "extrema", "extremas", "", pair.c_str(), pure},
        });
        // Operator rows give the operator, the left type, the right type, the result type and the
        // fingerprint function.
        ExpectOperators({
            {BinaryOperatorID::equal, name, name, "boolean", pure},
            {BinaryOperatorID::lessThan, name, name, "boolean", pure},
            {BinaryOperatorID::lessThanOrEqual, name, name, "boolean", pure},
        });
    }
}

// Covers the two types skipped above, in both directions: what they have must be found, and what
// they lack must not. Weekdays can be compared for equality but have no order; zoned times have an
// order but no maximum.
TEST(CalendarVocabulary, WeekdaysAndZonedTimesHaveOnlyTheirOwnRelations) {
    ExpectProperties({
        {"day of week", "unique value", "unique values", "", "day of week with multiplicity", pure},
        {"time of day with time zone", "unique value", "unique values", "",
         "time of day with time zone with multiplicity", pure},
    });
    ExpectOperators({
        {BinaryOperatorID::equal, "day of week", "day of week", "boolean", pure},
        {BinaryOperatorID::equal, "time of day with time zone", "time of day with time zone",
         "boolean", pure},
        {BinaryOperatorID::lessThan, "time of day with time zone", "time of day with time zone",
         "boolean", pure},
        {BinaryOperatorID::lessThanOrEqual, "time of day with time zone",
         "time of day with time zone", "boolean", pure},
    });
    // Guards against registering these types with the full set of relations by mistake. A lookup
    // that succeeds fails the test, and any exception type is accepted. If one of these relations
    // is added on purpose, its line moves into the tables above.
    EXPECT_ANY_THROW(OperatorOf(BinaryOperatorID::lessThan, "day of week", "day of week"));
    EXPECT_ANY_THROW(PropertyOf("day of week", "minimum"));
    EXPECT_ANY_THROW(PropertyOf("time of day with time zone", "maximum"));
}

// Singular and plural are both part of a row, so a misspelt plural fails even when the singular is
// right.
TEST(CalendarVocabulary, EveryPropertyIsRegisteredWithItsTypes) {
    // Pairs of singular and plural. The plurals just add an "s", even in "januarys" and "marchs";
    // these are the registered words, and correcting them to proper English would break the match.
    const char* const months[][2] = {
        {"january", "januarys"}, {"february", "februarys"}, {"march", "marchs"},
        {"april", "aprils"},     {"may", "mays"},           {"june", "junes"},
        {"july", "julys"},       {"august", "augusts"},     {"september", "septembers"},
        {"october", "octobers"}, {"november", "novembers"}, {"december", "decembers"}};
    for (const auto& month : months) {
        // The first column is the type after "of", the fourth the type of the argument after the
        // name. So "march" is a month, "march 5" a day of year, "march of 2024" a month and year,
        // and "march 5 of 2024" a date: one name, four registrations told apart by these two
        // columns.
        ExpectProperties({
            {"", month[0], month[1], "", "month", pure},
            {"", month[0], month[1], "integer", "day of year", pure},
            {"integer", month[0], month[1], "", "month and year", pure},
            {"integer", month[0], month[1], "integer", "date", pure},
        });
    }
    const char* const weekdays[][2] = {{"sunday", "sundays"},     {"monday", "mondays"},
                                       {"tuesday", "tuesdays"},   {"wednesday", "wednesdays"},
                                       {"thursday", "thursdays"}, {"friday", "fridays"},
                                       {"saturday", "saturdays"}};
    for (const auto& weekday : weekdays) {
        // The whole phrase, blank included, is one property name: "first monday" with the plural
        // "first mondays". It is separate from the property "first" in the table below, which
        // takes the weekday as its argument; both give a date from a month and year.
        const std::string first = std::string("first ") + weekday[0];
        const std::string firsts = std::string("first ") + weekday[1];
        ExpectProperties({
            {"", weekday[0], weekday[1], "", "day of week", pure},
            {"month and year", first.c_str(), firsts.c_str(), "", "date", pure},
        });
    }
    // One name can stand for several properties: "month" alone is a number of months, with an
    // integer or a string it is a month, and of a date it is that date's month. The two "current
    // time_of_day" rows expect a null function, because the clock is read at each evaluation,
    // whereas the date is kept until the caches are cleared. "date" of a time is pure, since its
    // zone comes as an argument.
    ExpectProperties({
        {"", "month", "months", "", "number of months", pure},
        {"", "year", "years", "", "number of months", pure},
        {"", "day_of_week", "days_of_week", "string", "day of week", pure},
        {"", "day_of_month", "days_of_month", "integer", "day of month", pure},
        {"", "day_of_month", "days_of_month", "string", "day of month", pure},
        {"", "month", "months", "integer", "month", pure},
        {"", "month", "months", "string", "month", pure},
        {"year", "leap", "leaps", "", "boolean", pure},
        {"year", "length", "lengths", "", "time interval", pure},
        {"", "year", "years", "integer", "year", pure},
        {"", "year", "years", "string", "year", pure},
        {"day of year", "day", "days", "", "day of month", pure},
        {"day of year", "month", "months", "", "month", pure},
        {"month and year", "month", "months", "", "month", pure},
        {"month and year", "year", "years", "", "year", pure},
        {"month and year", "length", "lengths", "", "time interval", pure},
        {"", "midnight", "midnights", "", "time of day", pure},
        {"", "noon", "noons", "", "time of day", pure},
        {"time of day", "hour_of_day", "hours_of_day", "", "integer", pure},
        {"time of day", "minute_of_hour", "minutes_of_hour", "", "integer", pure},
        {"time of day", "second_of_minute", "seconds_of_minute", "", "integer", pure},
        {"time of day", "two digit hour", "two digit hours", "", "string", pure},
        {"time of day", "two digit minute", "two digit minutes", "", "string", pure},
        {"time of day", "two digit second", "two digit seconds", "", "string", pure},
        {"", "time_of_day", "times_of_day", "string", "time of day", pure},
        {"time of day with time zone", "time", "times", "", "time of day", pure},
        {"time of day with time zone", "zone", "zones", "", "time zone", pure},
        {"time of day with time zone", "hour_of_day", "hours_of_day", "", "integer", pure},
        {"time of day with time zone", "minute_of_hour", "minutes_of_hour", "", "integer", pure},
        {"time of day with time zone", "second_of_minute", "seconds_of_minute", "", "integer",
         pure},
        {"time of day with time zone", "two digit hour", "two digit hours", "", "string", pure},
        {"time of day with time zone", "two digit minute", "two digit minutes", "", "string", pure},
        {"time of day with time zone", "two digit second", "two digit seconds", "", "string", pure},
        {"", "zoned time_of_day", "zoned times_of_day", "string", "time of day with time zone",
         pure},
        {"time", "time", "times", "time zone", "time of day with time zone", pure},
        {"", "current time_of_day", "current times_of_day", "time zone",
         "time of day with time zone", nullptr},
        {"", "current time_of_day", "current times_of_day", "", "time of day with time zone",
         nullptr},
        {"date", "day_of_month", "days_of_month", "", "day of month", pure},
        {"date", "month", "months", "", "month", pure},
        {"date", "year", "years", "", "year", pure},
        {"date", "day_of_week", "days_of_week", "", "day of week", pure},
        {"date", "day_of_year", "days_of_year", "", "day of year", pure},
        {"date", "month_and_year", "months_and_years", "", "month and year", pure},
        {"month and year", "first", "firsts", "day of week", "date", pure},
        {"", "date", "dates", "string", "date", pure},
        {"time", "date", "dates", "time zone", "date", pure},
        {"", "current date", "current dates", "", "date", today},
        {"", "current day_of_week", "current days_of_week", "", "day of week", today},
        {"", "current day_of_month", "current days_of_month", "", "day of month", today},
        {"", "current month", "current months", "", "month", today},
        {"", "current year", "current years", "", "year", today},
        {"", "current day_of_year", "current days_of_year", "", "day of year", today},
        {"", "current month_and_year", "current months_and_years", "", "month and year", today},
    });
}

// Cast rows give the source type, the word after "as", the result type and the fingerprint
// function. Text goes both ways for most types, but each direction is a registration of its own
// and needs its own row.
TEST(CalendarVocabulary, EveryCastIsRegisteredWithItsTypes) {
    // The zone decides the function. "zoned time_of_day" is pure because text without a zone fails
    // instead of falling back on the local one, and the universal casts are pure too. "local date"
    // depends on the local zone, and "local zoned time_of_day" expects a null function.
    ExpectCasts({
        {"number of months", "string", "string", pure},
        {"string", "day_of_week", "day of week", pure},
        {"day of week", "string", "string", pure},
        {"day of week", "three letters", "string", pure},
        {"integer", "day_of_month", "day of month", pure},
        {"day of month", "integer", "integer", pure},
        {"string", "day_of_month", "day of month", pure},
        {"day of month", "string", "string", pure},
        {"day of month", "two digits", "string", pure},
        {"integer", "month", "month", pure},
        {"month", "integer", "integer", pure},
        {"string", "month", "month", pure},
        {"month", "string", "string", pure},
        {"month", "three letters", "string", pure},
        {"month", "two digits", "string", pure},
        {"integer", "year", "year", pure},
        {"year", "integer", "integer", pure},
        {"string", "year", "year", pure},
        {"year", "string", "string", pure},
        {"day of year", "string", "string", pure},
        {"month and year", "string", "string", pure},
        {"string", "time_of_day", "time of day", pure},
        {"time of day", "string", "string", pure},
        {"string", "zoned time_of_day", "time of day with time zone", pure},
        {"string", "universal zoned time_of_day", "time of day with time zone", pure},
        {"string", "local zoned time_of_day", "time of day with time zone", nullptr},
        {"time of day with time zone", "string", "string", pure},
        {"string", "date", "date", pure},
        {"date", "string", "string", pure},
        {"time", "local date", "date", localZone},
        {"time", "universal date", "date", pure},
    });
    // A number of months can be printed but not read back from text, so this lookup has to throw.
    EXPECT_ANY_THROW(CastOf("string", "number of months"));
}

// Operators are found by both operand types in order, so a sum that works either way round needs
// two rows. Subtraction has no mirrored row: "date - time interval" is listed, the reverse is not.
TEST(CalendarVocabulary, EveryOperatorIsRegisteredWithItsTypes) {
    using ID = BinaryOperatorID;
    // The right operand can change the result type: a number of months divided by another gives an
    // integer, divided by an integer a number of months. Likewise a date less an interval is a
    // date, but a date less a date is an interval. Concatenation builds larger values step by
    // step: month and day of month make a day of year, that with a year makes a date, and a date
    // with a zoned time makes a time.
    ExpectOperators({
        {ID::plus, "number of months", "number of months", "number of months", pure},
        {ID::minus, "number of months", "number of months", "number of months", pure},
        {ID::times, "integer", "number of months", "number of months", pure},
        {ID::times, "number of months", "integer", "number of months", pure},
        {ID::divide, "number of months", "number of months", "integer", pure},
        {ID::divide, "number of months", "integer", "number of months", pure},
        {ID::mod, "number of months", "number of months", "number of months", pure},
        {ID::plus, "day of week", "time interval", "day of week", pure},
        {ID::plus, "time interval", "day of week", "day of week", pure},
        {ID::minus, "day of week", "time interval", "day of week", pure},
        {ID::minus, "day of week", "day of week", "time interval", pure},
        {ID::plus, "day of month", "time interval", "day of month", pure},
        {ID::plus, "time interval", "day of month", "day of month", pure},
        {ID::minus, "day of month", "time interval", "day of month", pure},
        {ID::minus, "day of month", "day of month", "time interval", pure},
        {ID::plus, "month", "number of months", "month", pure},
        {ID::plus, "number of months", "month", "month", pure},
        {ID::minus, "month", "number of months", "month", pure},
        {ID::minus, "month", "month", "number of months", pure},
        {ID::plus, "year", "number of months", "year", pure},
        {ID::plus, "number of months", "year", "year", pure},
        {ID::minus, "year", "number of months", "year", pure},
        {ID::minus, "year", "year", "number of months", pure},
        {ID::concatenate, "month", "day of month", "day of year", pure},
        {ID::concatenate, "day of month", "month", "day of year", pure},
        {ID::plus, "day of year", "time interval", "day of year", pure},
        {ID::plus, "time interval", "day of year", "day of year", pure},
        {ID::minus, "day of year", "time interval", "day of year", pure},
        {ID::minus, "day of year", "day of year", "time interval", pure},
        {ID::plus, "day of year", "number of months", "day of year", pure},
        {ID::plus, "number of months", "day of year", "day of year", pure},
        {ID::minus, "day of year", "number of months", "day of year", pure},
        {ID::concatenate, "month", "year", "month and year", pure},
        {ID::concatenate, "year", "month", "month and year", pure},
        {ID::plus, "month and year", "number of months", "month and year", pure},
        {ID::plus, "number of months", "month and year", "month and year", pure},
        {ID::minus, "month and year", "number of months", "month and year", pure},
        {ID::minus, "month and year", "month and year", "number of months", pure},
        {ID::plus, "time of day", "time interval", "time of day", pure},
        {ID::plus, "time interval", "time of day", "time of day", pure},
        {ID::minus, "time of day", "time interval", "time of day", pure},
        {ID::minus, "time of day", "time of day", "time interval", pure},
        {ID::concatenate, "time of day", "time zone", "time of day with time zone", pure},
        {ID::concatenate, "time zone", "time of day", "time of day with time zone", pure},
        {ID::concatenate, "time of day with time zone", "time zone", "time of day with time zone",
         pure},
        {ID::concatenate, "time zone", "time of day with time zone", "time of day with time zone",
         pure},
        {ID::plus, "time of day with time zone", "time interval", "time of day with time zone",
         pure},
        {ID::plus, "time interval", "time of day with time zone", "time of day with time zone",
         pure},
        {ID::minus, "time of day with time zone", "time interval", "time of day with time zone",
         pure},
        {ID::minus, "time of day with time zone", "time of day with time zone", "time interval",
         pure},
        {ID::concatenate, "day of month", "month and year", "date", pure},
        {ID::concatenate, "month and year", "day of month", "date", pure},
        {ID::concatenate, "day of year", "year", "date", pure},
        {ID::concatenate, "year", "day of year", "date", pure},
        {ID::concatenate, "day of year", "month and year", "date", pure},
        {ID::concatenate, "month and year", "day of year", "date", pure},
        {ID::plus, "date", "number of months", "date", pure},
        {ID::plus, "number of months", "date", "date", pure},
        {ID::minus, "date", "number of months", "date", pure},
        {ID::plus, "date", "time interval", "date", pure},
        {ID::plus, "time interval", "date", "date", pure},
        {ID::minus, "date", "time interval", "date", pure},
        {ID::minus, "date", "date", "time interval", pure},
        {ID::concatenate, "date", "time of day with time zone", "time", pure},
        {ID::concatenate, "time of day with time zone", "date", "time", pure},
    });
    // Negation has a single operand and so does not fit the binary rows; it is looked up on the
    // type itself. This shows only that the operator exists, not its result type or fingerprint
    // function.
    EXPECT_NO_THROW(TypeNamed("number of months").UnaryOperator(UnaryOperatorID::minus));
}

} // namespace

// Every type, property, cast and operator of the time types is in the global registry with the
// types and the fingerprint function it was registered with: a registration that the linker
// dropped, one that names a wrong type, or a local reading that forgot its dependency on the
// local zone fails here.
#include "relevance/engine/fingerprint/GlobalDependency.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "relevance/types/time/TimeZoneValue.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

namespace {

// Expected wherever the result follows from the operands alone. Constants such as "hour", which
// take no operand, carry it too.
constexpr FingerprintFunction pure = &DependsOnlyOnParameters;
// Expected of entries that read the zone setting. The dependency's address is a template argument,
// so the function is tied to this one dependency.
constexpr FingerprintFunction localZone = &DependsOn<&TimeZoneDependency>;

// Relies on TypeNamed throwing for a name it cannot find. The "with multiplicity" types are the
// results of "unique value" and need registrations of their own.
TEST(TimeVocabulary, EveryTypeIsRegistered) {
    const char* const names[] = {"time interval", "time interval with multiplicity",
                                 "time zone",     "time zone with multiplicity",
                                 "time",          "time with multiplicity"};
    // EXPECT rather than ASSERT lets the loop go on, so one run reports every missing type by
    // name.
    for (const char* name : names)
        EXPECT_NO_THROW(TypeNamed(name)) << '"' << name << '"';
}

// The local zone readings below carry a function built on this dependency; here the dependency's
// own registry entry is checked.
TEST(TimeVocabulary, TheLocalZoneIsAGlobalDependency) {
    bool found = false;
    // The whole registry is searched because nothing here fixes the position of the entry.
    for (std::uint32_t n = 0; n < GlobalDependencyCount(); ++n) {
        const GlobalDependencyEntry entry = LookupGlobalDependency(n);
        // Name and function must match in the same entry, and neither is looked at unless the
        // lookup succeeded. An earlier match is kept while the loop runs on.
        found = found || (entry.found && entry.name == ConstData("TimeZoneDependency") &&
                          entry.fingerprint == &DependsOnLocalTimeZone);
    }
    EXPECT_TRUE(found);
}

// The columns are the type asked (empty for a global property), singular, plural, parameter type
// (empty for none), result type and fingerprint function. Plurals are spelled out because some,
// such as "minima", are irregular. "time" is pure while "local time" is not, since the latter
// reads its text in the local zone. "now" fits neither function, and its row expects a null one.
TEST(TimeVocabulary, EveryPropertyIsRegisteredWithItsTypes) {
    ExpectProperties({
        {"", "microsecond", "microseconds", "", "time interval", pure},
        {"", "millisecond", "milliseconds", "", "time interval", pure},
        {"", "second", "seconds", "", "time interval", pure},
        {"", "minute", "minutes", "", "time interval", pure},
        {"", "hour", "hours", "", "time interval", pure},
        {"", "day", "days", "", "time interval", pure},
        {"", "week", "weeks", "", "time interval", pure},
        {"time interval", "absolute value", "absolute values", "", "time interval", pure},
        {"", "greatest time interval", "greatest time intervals", "", "time interval", pure},
        {"", "least time interval", "least time intervals", "", "time interval", pure},
        {"", "time interval", "time intervals", "string", "time interval", pure},
        {"time interval", "unique value", "unique values", "", "time interval with multiplicity",
         pure},
        {"time interval", "extrema", "extremas", "", "( time interval, time interval )", pure},
        {"time interval", "sum", "sums", "", "time interval", pure},
        {"", "universal time zone", "universal time zones", "", "time zone", pure},
        {"", "local time zone", "local time zones", "", "time zone", localZone},
        {"", "time zone", "time zones", "string", "time zone", pure},
        {"time zone", "unique value", "unique values", "", "time zone with multiplicity", pure},
        {"time zone with multiplicity", "multiplicity", "multiplicities", "", "integer", pure},
        {"", "time", "times", "string", "time", pure},
        {"", "local time", "local times", "string", "time", localZone},
        {"", "universal time", "universal times", "string", "time", pure},
        {"", "now", "nows", "", "time", nullptr},
        {"time", "minimum", "minima", "", "time", pure},
        {"time", "maximum", "maxima", "", "time", pure},
        {"time", "unique value", "unique values", "", "time with multiplicity", pure},
    });
}

// The columns are the source type, the name after "as", the result type and the fingerprint
// function. Name and result can differ: "local time" gives a "time" and "universal string" a
// "string". A time cast to plain "string" is printed in the local zone and so depends on it, while
// a time zone prints just its own offset.
TEST(TimeVocabulary, EveryCastIsRegisteredWithItsTypes) {
    ExpectCasts({
        {"string", "time interval", "time interval", pure},
        {"time interval", "string", "string", pure},
        {"string", "time zone", "time zone", pure},
        {"time zone", "string", "string", pure},
        {"string", "time", "time", pure},
        {"string", "local time", "time", localZone},
        {"string", "universal time", "time", pure},
        {"time", "string", "string", localZone},
        {"time", "local string", "string", localZone},
        {"time", "universal string", "string", pure},
    });
}

// The columns are the operator, left type, right type, result type and fingerprint function.
// Operand order counts, so sums of unlike types, and products with an integer, have a row for each
// order, while an interval can be taken from a time but has no row for the reverse. Subtracting
// two times or two zones gives an interval, and dividing two intervals gives an integer.
TEST(TimeVocabulary, EveryOperatorIsRegisteredWithItsTypes) {
    ExpectOperators({
        {BinaryOperatorID::plus, "time interval", "time interval", "time interval", pure},
        {BinaryOperatorID::minus, "time interval", "time interval", "time interval", pure},
        {BinaryOperatorID::times, "time interval", "integer", "time interval", pure},
        {BinaryOperatorID::times, "integer", "time interval", "time interval", pure},
        {BinaryOperatorID::divide, "time interval", "time interval", "integer", pure},
        {BinaryOperatorID::divide, "time interval", "integer", "time interval", pure},
        {BinaryOperatorID::mod, "time interval", "time interval", "time interval", pure},
        {BinaryOperatorID::lessThan, "time interval", "time interval", "boolean", pure},
        {BinaryOperatorID::plus, "time zone", "time interval", "time zone", pure},
        {BinaryOperatorID::plus, "time interval", "time zone", "time zone", pure},
        {BinaryOperatorID::minus, "time zone", "time interval", "time zone", pure},
        {BinaryOperatorID::minus, "time zone", "time zone", "time interval", pure},
        {BinaryOperatorID::equal, "time zone", "time zone", "boolean", pure},
        {BinaryOperatorID::plus, "time", "time interval", "time", pure},
        {BinaryOperatorID::plus, "time interval", "time", "time", pure},
        {BinaryOperatorID::minus, "time", "time interval", "time", pure},
        {BinaryOperatorID::minus, "time", "time", "time interval", pure},
        {BinaryOperatorID::lessThanOrEqual, "time", "time", "boolean", pure},
    });
    // Unary minus does not fit the binary rows above, so it is looked up on its type. This checks
    // just that the lookup succeeds, not the result type or fingerprint function.
    EXPECT_NO_THROW(TypeNamed("time interval").UnaryOperator(UnaryOperatorID::minus));
    // Zones can be compared for equality but have no order. Registering one would fail here and
    // would also change the bind error expected in the time zone answers.
    EXPECT_ANY_THROW(OperatorOf(BinaryOperatorID::lessThan, "time zone", "time zone"));
}

} // namespace

// Every type, property, cast and operator of the time types is in the global registry with the
// types and the fingerprint function it was registered with: a registration that the linker
// dropped, one that names a wrong type, or a local reading that forgot its dependency on the
// local zone fails here.
#include "relevance/engine/fingerprint/GlobalDependency.h"
#include "relevance/types/core/tests/CoreVocabulary.h"
#include "relevance/types/time/TimeZoneValue.h"

#include <gtest/gtest.h>

#include <string>

using namespace corevocabulary;

namespace {

constexpr FingerprintFunction pure = &DependsOnlyOnParameters;
constexpr FingerprintFunction localZone = &DependsOn<&TimeZoneDependency>;

TEST(TimeVocabulary, EveryTypeIsRegistered) {
    const char* const names[] = {"time interval", "time interval with multiplicity",
                                 "time zone",     "time zone with multiplicity",
                                 "time",          "time with multiplicity"};
    for (const char* name : names)
        EXPECT_NO_THROW(TypeNamed(name)) << '"' << name << '"';
}

TEST(TimeVocabulary, TheLocalZoneIsAGlobalDependency) {
    bool found = false;
    for (std::uint32_t n = 0; n < GlobalDependencyCount(); ++n) {
        const GlobalDependencyEntry entry = LookupGlobalDependency(n);
        found = found || (entry.found && entry.name == ConstData("TimeZoneDependency") &&
                          entry.fingerprint == &DependsOnLocalTimeZone);
    }
    EXPECT_TRUE(found);
}

TEST(TimeVocabulary, EveryPropertyIsRegisteredWithItsTypes) {
    struct Case {
        const char* object;
        const char* singular;
        const char* plural;
        const char* index;
        const char* result;
        FingerprintFunction fingerprint;
    };
    const Case cases[] = {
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
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.singular) + " of \"" + c.object + '"';
        const PropertyAccessor* property = nullptr;
        ASSERT_NO_THROW(property = &PropertyOf(c.object, c.singular, c.index)) << name;
        EXPECT_EQ(&PropertyOf(c.object, c.plural, c.index), property) << name;
        EXPECT_EQ(property->resultType, &TypeNamed(c.result)) << name;
        EXPECT_EQ(property->fingerprint, c.fingerprint) << name;
    }
}

TEST(TimeVocabulary, EveryCastIsRegisteredWithItsTypes) {
    struct Case {
        const char* from;
        const char* name;
        const char* to;
        FingerprintFunction fingerprint;
    };
    const Case cases[] = {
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
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.from) + " as " + c.name;
        const UnaryAccessor* cast = nullptr;
        ASSERT_NO_THROW(cast = &CastOf(c.from, c.name)) << name;
        EXPECT_EQ(cast->resultType, &TypeNamed(c.to)) << name;
        EXPECT_EQ(cast->fingerprint, c.fingerprint) << name;
    }
}

TEST(TimeVocabulary, EveryOperatorIsRegisteredWithItsTypes) {
    struct Case {
        BinaryOperatorID id;
        const char* left;
        const char* right;
        const char* result;
    };
    const Case cases[] = {
        {BinaryOperatorID::plus, "time interval", "time interval", "time interval"},
        {BinaryOperatorID::minus, "time interval", "time interval", "time interval"},
        {BinaryOperatorID::times, "time interval", "integer", "time interval"},
        {BinaryOperatorID::times, "integer", "time interval", "time interval"},
        {BinaryOperatorID::divide, "time interval", "time interval", "integer"},
        {BinaryOperatorID::divide, "time interval", "integer", "time interval"},
        {BinaryOperatorID::mod, "time interval", "time interval", "time interval"},
        {BinaryOperatorID::lessThan, "time interval", "time interval", "boolean"},
        {BinaryOperatorID::plus, "time zone", "time interval", "time zone"},
        {BinaryOperatorID::plus, "time interval", "time zone", "time zone"},
        {BinaryOperatorID::minus, "time zone", "time interval", "time zone"},
        {BinaryOperatorID::minus, "time zone", "time zone", "time interval"},
        {BinaryOperatorID::equal, "time zone", "time zone", "boolean"},
        {BinaryOperatorID::plus, "time", "time interval", "time"},
        {BinaryOperatorID::plus, "time interval", "time", "time"},
        {BinaryOperatorID::minus, "time", "time interval", "time"},
        {BinaryOperatorID::minus, "time", "time", "time interval"},
        {BinaryOperatorID::lessThanOrEqual, "time", "time", "boolean"},
    };
    for (const Case& c : cases) {
        const std::string name =
            std::string(c.left) + ' ' + BinaryOperatorID(c.id).Name() + ' ' + c.right;
        const BinaryAccessor* op = nullptr;
        ASSERT_NO_THROW(op = &OperatorOf(c.id, c.left, c.right)) << name;
        EXPECT_EQ(op->resultType, &TypeNamed(c.result)) << name;
        EXPECT_EQ(op->fingerprint, pure) << name;
    }
    EXPECT_NO_THROW(TypeNamed("time interval").UnaryOperator(UnaryOperatorID::minus));
    EXPECT_ANY_THROW(OperatorOf(BinaryOperatorID::lessThan, "time zone", "time zone"));
}

} // namespace

// Every type, property, cast and operator of the numeric types is in the global registry with
// the types it was registered with: a registration that the linker dropped, or one that names a
// wrong type, fails here.
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

TEST(NumericVocabulary, EveryTypeIsRegistered) {
    for (const char* name : {"bit set", "hertz", "hertz with multiplicity"})
        EXPECT_NO_THROW(TypeNamed(name)) << '"' << name << '"';
    EXPECT_EQ(TypeNamed("hertz with multiplicity").Parent(), &TypeNamed("hertz"));
}

TEST(NumericVocabulary, EveryPropertyIsRegisteredWithItsTypes) {
    ExpectProperties({
        {"bit set", "padded string", "padded strings", "", "string"},
        {"", "bit set", "bit sets", "string", "bit set"},
        {"", "bit", "bits", "integer", "bit set"},
        {"bit set", "bit", "bits", "integer", "boolean"},
        {"bit set", "least significant one bit", "least significant one bits", "", "integer"},
        {"bit set", "most significant one bit", "most significant one bits", "", "integer"},
        {"bit set", "right shift", "right shifts", "integer", "bit set"},
        {"bit set", "left shift", "left shifts", "integer", "bit set"},
        {"bit set", "one bit", "one bits", "", "integer"},
        {"", "hexadecimal integer", "hexadecimal integers", "string", "integer"},
        {"", "hexadecimal string", "hexadecimal strings", "string", "string"},
        {"integer", "sum", "sums", "", "integer"},
        {"", "hz", "hzs", "", "hertz"},
        {"", "khz", "khzs", "", "hertz"},
        {"", "mhz", "mhzs", "", "hertz"},
        {"", "ghz", "ghzs", "", "hertz"},
        {"", "greatest hz", "greatest hzs", "", "hertz"},
        {"", "least hz", "least hzs", "", "hertz"},
        {"hertz", "absolute value", "absolute values", "", "hertz"},
        {"hertz", "unique value", "unique values", "", "hertz with multiplicity"},
        {"hertz with multiplicity", "multiplicity", "multiplicities", "", "integer"},
        {"hertz", "minimum", "minima", "", "hertz"},
        {"hertz", "maximum", "maxima", "", "hertz"},
        {"hertz", "extrema", "extremas", "", "( hertz, hertz )"},
        {"integer", "significant digits", "significant digitss", "integer", "integer"},
        {"hertz", "significant digits", "significant digitss", "integer", "hertz"},
    });
}

TEST(NumericVocabulary, EveryCastIsRegistered) {
    ExpectCasts({
        {"bit set", "integer", "integer"},
        {"integer", "bit set", "bit set"},
        {"integer", "bits", "bit set"},
        {"bit set", "string", "string"},
        {"integer", "hexadecimal", "string"},
        {"string", "hexadecimal", "string"},
        {"binary_string", "hexadecimal", "string"},
        {"hertz", "string", "string"},
    });
    EXPECT_ANY_THROW(CastOf("string", "hertz"));
}

TEST(NumericVocabulary, EveryOperatorIsRegistered) {
    ExpectOperators({
        {BinaryOperatorID::equal, "bit set", "bit set", "boolean"},
        {BinaryOperatorID::contains, "bit set", "bit set", "boolean"},
        {BinaryOperatorID::plus, "bit set", "bit set", "bit set"},
        {BinaryOperatorID::minus, "bit set", "bit set", "bit set"},
        {BinaryOperatorID::times, "bit set", "bit set", "bit set"},
        {BinaryOperatorID::equal, "hertz", "hertz", "boolean"},
        {BinaryOperatorID::lessThan, "hertz", "hertz", "boolean"},
        {BinaryOperatorID::lessThanOrEqual, "hertz", "hertz", "boolean"},
        {BinaryOperatorID::plus, "hertz", "hertz", "hertz"},
        {BinaryOperatorID::minus, "hertz", "hertz", "hertz"},
        {BinaryOperatorID::times, "hertz", "integer", "hertz"},
        {BinaryOperatorID::times, "integer", "hertz", "hertz"},
        {BinaryOperatorID::divide, "hertz", "hertz", "integer"},
        {BinaryOperatorID::divide, "hertz", "integer", "hertz"},
        {BinaryOperatorID::mod, "hertz", "hertz", "hertz"},
    });
    EXPECT_EQ(TypeNamed("hertz").UnaryOperator(UnaryOperatorID::minus).resultType,
              &TypeNamed("hertz"));
}

// Every type, property, cast and operator of the numeric types is in the global registry with
// the types it was registered with: a registration that the linker dropped, or one that names a
// wrong type, fails here.
#include "relevance/types/core/tests/CoreVocabulary.h"

#include <gtest/gtest.h>

#include <string>

using namespace corevocabulary;

TEST(NumericVocabulary, EveryTypeIsRegistered) {
    for (const char* name : {"bit set", "hertz", "hertz with multiplicity"})
        EXPECT_NO_THROW(TypeNamed(name)) << '"' << name << '"';
    EXPECT_EQ(TypeNamed("hertz with multiplicity").Parent(), &TypeNamed("hertz"));
}

TEST(NumericVocabulary, EveryPropertyIsRegisteredWithItsTypes) {
    struct Case {
        const char* object;
        const char* singular;
        const char* plural;
        const char* index;
        const char* result;
    } const cases[] = {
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
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.singular) + " of \"" + c.object + '"';
        const PropertyAccessor* property = nullptr;
        ASSERT_NO_THROW(property = &PropertyOf(c.object, c.singular, c.index)) << name;
        EXPECT_EQ(&PropertyOf(c.object, c.plural, c.index), property) << name;
        EXPECT_EQ(property->resultType, &TypeNamed(c.result)) << name;
    }
}

TEST(NumericVocabulary, EveryCastIsRegistered) {
    struct Case {
        const char* from;
        const char* name;
        const char* to;
    } const cases[] = {
        {"bit set", "integer", "integer"},
        {"integer", "bit set", "bit set"},
        {"integer", "bits", "bit set"},
        {"bit set", "string", "string"},
        {"integer", "hexadecimal", "string"},
        {"string", "hexadecimal", "string"},
        {"binary_string", "hexadecimal", "string"},
        {"hertz", "string", "string"},
    };
    for (const Case& c : cases) {
        const UnaryAccessor* cast = nullptr;
        ASSERT_NO_THROW(cast = &CastOf(c.from, c.name)) << c.from << " as " << c.name;
        EXPECT_EQ(cast->resultType, &TypeNamed(c.to)) << c.from << " as " << c.name;
    }
    EXPECT_ANY_THROW(CastOf("string", "hertz"));
}

TEST(NumericVocabulary, EveryOperatorIsRegistered) {
    struct Case {
        BinaryOperatorID id;
        const char* left;
        const char* right;
        const char* result;
    } const cases[] = {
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
    };
    for (const Case& c : cases) {
        const BinaryAccessor* op = nullptr;
        ASSERT_NO_THROW(op = &OperatorOf(c.id, c.left, c.right)) << c.left << ' ' << c.right;
        EXPECT_EQ(op->resultType, &TypeNamed(c.result)) << c.left << ' ' << c.right;
    }
    EXPECT_EQ(TypeNamed("hertz").UnaryOperator(UnaryOperatorID::minus).resultType,
              &TypeNamed("hertz"));
}

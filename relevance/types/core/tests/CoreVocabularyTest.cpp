// Every type, property, cast and operator that the core types register is in the global
// registry, with the types it was registered with: a registration that the linker dropped, or
// one that names a wrong type, fails here.
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

namespace {

// Every cast and operator of the core types depends only on its operands.
constexpr FingerprintFunction pure = &DependsOnlyOnParameters;

} // namespace

// Looks types up by name and then through the registry's own accessors for the types it knows
// directly. Both ways depend on the registration objects having been linked in and constructed.
TEST(CoreVocabulary, EveryTypeIsRegistered) {
    // The empty string at the end is the name of the world type.
    const char* const names[] = {
        "boolean",   "integer", "integer range", "integer with multiplicity", "string",
        "undefined", ""};
    // TypeNamed throws when the lookup finds nothing, so not throwing is the whole check; the
    // quoted name in the message keeps the world's empty name visible.
    for (const char* name : names)
        EXPECT_NO_THROW(TypeNamed(name)) << '"' << name << '"';
    EXPECT_NE(Registry().BooleanType(), nullptr);
    EXPECT_NE(Registry().IntegerType(), nullptr);
    EXPECT_NE(Registry().StringType(), nullptr);
    EXPECT_NE(Registry().UndefinedType(), nullptr);
    EXPECT_NE(Registry().WorldType(), nullptr);
}

// Each row gives the object type, the singular, the plural, the index type and the result type. An
// empty object type means the world, and an empty index type means that the property takes no
// index.
TEST(CoreVocabulary, EveryPropertyIsRegisteredWithItsTypes) {
    // A phrase may occur more than once when the index type differs: "integer" is registered for
    // an integer index and for a string index, and each needs its own row. Plurals are listed
    // because they need not follow from the singular, as with "null" and "nothing".
    ExpectProperties({
        {"", "true", "trues", "", "boolean"},
        {"", "false", "falses", "", "boolean"},
        {"", "boolean", "booleans", "string", "boolean"},
        {"", "integer", "integers", "integer", "integer"},
        {"", "integer", "integers", "string", "integer"},
        {"integer", "bit", "bits", "integer", "boolean"},
        {"integer", "absolute value", "absolute values", "", "integer"},
        {"", "greatest integer", "greatest integers", "", "integer"},
        {"", "least integer", "least integers", "", "integer"},
        {"integer", "unique value", "unique values", "", "integer with multiplicity"},
        {"integer with multiplicity", "multiplicity", "multiplicities", "", "integer"},
        {"integer", "minimum", "minima", "", "integer"},
        {"integer", "maximum", "maxima", "", "integer"},
        {"integer", "extrema", "extremas", "", "( integer, integer )"},
        {"integer range", "lower bound", "lower bounds", "", "integer"},
        {"integer range", "upper bound", "upper bounds", "", "integer"},
        {"", "string", "strings", "string", "string"},
        {"", "character", "characters", "integer", "string"},
        {"string", "length", "lengths", "", "integer"},
        {"", "null", "nothing", "", "undefined"},
        {"", "nil", "nothings", "", "undefined"},
        {"", "error", "errors", "string", "undefined"},
    });
}

// Each row gives the operand type, the cast's name, the result type and the fingerprint function.
// A new cast of a core type needs a row here.
TEST(CoreVocabulary, EveryCastIsRegisteredWithItsTypes) {
    // Name and result type are separate columns because they can differ: "uppercase" yields a
    // string. The cast from undefined is only looked up by type here; calling it would throw
    // NoSuchObject.
    ExpectCasts({
        {"string", "boolean", "boolean", pure},
        {"boolean", "string", "string", pure},
        {"boolean", "boolean", "boolean", pure},
        {"string", "integer", "integer", pure},
        {"integer", "string", "string", pure},
        {"integer", "integer", "integer", pure},
        {"string", "uppercase", "string", pure},
        {"string", "lowercase", "string", pure},
        {"string", "string", "string", pure},
        {"undefined", "string", "string", pure},
    });
}

// Each row gives the operator, the left and right operand types, the result type and the
// fingerprint function. The relations all yield boolean, whatever they compare.
TEST(CoreVocabulary, EveryOperatorIsRegisteredWithItsTypes) {
    ExpectOperators({
        {BinaryOperatorID::equal, "boolean", "boolean", "boolean", pure},
        {BinaryOperatorID::plus, "integer", "integer", "integer", pure},
        {BinaryOperatorID::minus, "integer", "integer", "integer", pure},
        {BinaryOperatorID::times, "integer", "integer", "integer", pure},
        {BinaryOperatorID::divide, "integer", "integer", "integer", pure},
        {BinaryOperatorID::mod, "integer", "integer", "integer", pure},
        {BinaryOperatorID::equal, "integer", "integer", "boolean", pure},
        {BinaryOperatorID::lessThan, "integer", "integer", "boolean", pure},
        {BinaryOperatorID::lessThanOrEqual, "integer", "integer", "boolean", pure},
        {BinaryOperatorID::concatenate, "string", "string", "string", pure},
        {BinaryOperatorID::equal, "string", "string", "boolean", pure},
        {BinaryOperatorID::lessThan, "string", "string", "boolean", pure},
        {BinaryOperatorID::lessThanOrEqual, "string", "string", "boolean", pure},
        {BinaryOperatorID::startsWith, "string", "string", "boolean", pure},
        {BinaryOperatorID::endsWith, "string", "string", "boolean", pure},
        {BinaryOperatorID::contains, "string", "string", "boolean", pure},
    });
    // Unary minus has one operand and a lookup of its own, so it stands outside the table. This
    // checks only that it exists; its results are tested with the integer type.
    EXPECT_NO_THROW(TypeNamed("integer").UnaryOperator(UnaryOperatorID::minus));
}

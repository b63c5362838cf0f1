// Every type, property, cast and operator of the numeric types is in the global registry with
// the types it was registered with: a registration that the linker dropped, or one that names a
// wrong type, fails here.
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

TEST(NumericVocabulary, EveryTypeIsRegistered) {
    // A name that is not registered shows up as an exception from the lookup. EXPECT lets the loop
    // go on after a failure, so one run reports every missing name.
    for (const char* name : {"bit set", "hertz", "hertz with multiplicity", "floating point",
                             "floating point with multiplicity"})
        EXPECT_NO_THROW(TypeNamed(name)) << '"' << name << '"';
    // Parents are compared by address, so the lookup has to return the one registered type object;
    // an equal copy, or a second type under the same name, would not pass.
    EXPECT_EQ(TypeNamed("hertz with multiplicity").Parent(), &TypeNamed("hertz"));
    EXPECT_EQ(TypeNamed("floating point with multiplicity").Parent(), &TypeNamed("floating point"));
    // A root type has a null parent, so giving this type a parent later means changing this line.
    EXPECT_EQ(TypeNamed("floating point").Parent(), nullptr);
}

// Each row gives the type the property is asked of, its singular, its plural, the type of its
// index and the type of its result. A phrase alone does not identify a property: "bit" with an
// integer index gives a boolean when asked of a bit set, and a bit set when asked of nothing.
TEST(NumericVocabulary, EveryPropertyIsRegisteredWithItsTypes) {
    // The plural is a field of its own because it does not follow from the singular by one rule:
    // "minimum" pairs with "minima" and "multiplicity" with "multiplicities".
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

TEST(NumericVocabulary, EveryFloatingPointPhraseIsRegisteredWithItsTypes) {
    // Fills the last field of each row in this test, stating that the result depends on nothing
    // but the operands. The random number properties expect a null pointer in that field, because
    // their answer changes from one evaluation to the next.
    const auto pure = DependsOnlyOnParameters;
    // Serves both as the type name and as a phrase: the rows with `fp` in second place are the
    // properties called "floating point", made from a string or from another floating point.
    const char* const fp = "floating point";
    ExpectProperties({
        {fp, "sum", "sums", "", fp, pure},
        {fp, "product", "products", "", fp, pure},
        {fp, "significance threshold", "significance thresholds", "", fp, pure},
        {fp, "significance place", "significance places", "", fp, pure},
        {fp, "relative significance place", "relative significance places", "", fp, pure},
        {fp, "more significance", "more significances", "integer", fp, pure},
        {fp, "less significance", "less significances", "integer", fp, pure},
        {fp, "significance place", "significance places", "integer", fp, pure},
        {fp, "relative significance place", "relative significance places", "integer", fp, pure},
        {fp, "divided by zero", "divided by zeroes", "", "boolean", pure},
        {fp, "inexact", "inexacts", "", "boolean", pure},
        {fp, "invalid", "invalids", "", "boolean", pure},
        {fp, "overflow", "overflows", "", "boolean", pure},
        {fp, "underflow", "underflows", "", "boolean", pure},
        {fp, "finite", "finites", "", "boolean", pure},
        {fp, "infinite", "infinites", "", "boolean", pure},
        {fp, "nan", "nans", "", "boolean", pure},
        {fp, "normal", "normals", "", "boolean", pure},
        {fp, "integer floor", "integer floors", "", "integer", pure},
        {fp, "integer ceiling", "integer ceilings", "", "integer", pure},
        {fp, "sqrt", "sqrts", "", fp, pure},
        {"integer", "sqrt", "sqrts", "", fp, pure},
        {"", fp, "floating points", "string", fp, pure},
        {"", fp, "floating points", fp, fp, pure},
        {fp, "unique value", "unique values", "", "floating point with multiplicity", pure},
        {"floating point with multiplicity", "multiplicity", "multiplicities", "", "integer", pure},
        {fp, "minimum", "minima", "", fp, pure},
        {fp, "maximum", "maxima", "", fp, pure},
        {fp, "extrema", "extremas", "", "( floating point, floating point )", pure},
    });
    // A row holds the source type, the name of the cast and the result type. The name need not be
    // a type: "scientific notation" and "standard notation" both give a string. The cast from
    // floating point to itself is an entry of its own.
    ExpectCasts({
        {"integer", fp, fp, pure},
        {fp, "integer", "integer", pure},
        {fp, "string", "string", pure},
        {fp, "scientific notation", "string", pure},
        {fp, "standard notation", "string", pure},
        {"string", fp, fp, pure},
        {fp, fp, fp, pure},
    });
    // Four operators with three operand pairings make twelve entries. Operand order counts, so
    // integer with floating point and floating point with integer are looked up separately, and
    // either mix gives a floating point.
    for (BinaryOperatorID::Value id : {BinaryOperatorID::plus, BinaryOperatorID::minus,
                                       BinaryOperatorID::times, BinaryOperatorID::divide})
        ExpectOperators(
            {{id, fp, fp, fp, pure}, {id, "integer", fp, fp, pure}, {id, fp, "integer", fp, pure}});
    // The same three pairings again, now with a boolean result, which makes nine entries.
    for (BinaryOperatorID::Value id :
         {BinaryOperatorID::equal, BinaryOperatorID::lessThan, BinaryOperatorID::lessThanOrEqual})
        ExpectOperators({{id, fp, fp, "boolean", pure},
                         {id, "integer", fp, "boolean", pure},
                         {id, fp, "integer", "boolean", pure}});
    // Unary minus is looked up on its operand's type instead of in an operator table, and the
    // result type is again compared by address.
    EXPECT_EQ(TypeNamed(fp).UnaryOperator(UnaryOperatorID::minus).resultType, &TypeNamed(fp));
    // The tables state what must exist; this line states what must not. Registering a floating
    // point mod would make it fail.
    EXPECT_ANY_THROW(OperatorOf(BinaryOperatorID::mod, fp, fp));
}

// The source type and the cast name together select a cast: "hexadecimal" exists for three source
// types, while an integer becomes a bit set under either of two names, "bit set" and "bits".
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
    // The conversion goes one way: hertz can be written as a string, but a string cannot be cast
    // back to hertz.
    EXPECT_ANY_THROW(CastOf("string", "hertz"));
}

// Rows give the operator, the left type, the right type and the result. The right operand decides
// what a division of hertz means: by hertz it gives a plain integer ratio, by an integer it gives
// hertz. Multiplication needs a row for each operand order.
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

// Every type, property, cast and operator that the core types register is in the global
// registry, with the types it was registered with: a registration that the linker dropped, or
// one that names a wrong type, fails here.
#include "relevance/types/core/tests/CoreVocabulary.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

TEST(CoreVocabulary, EveryTypeIsRegistered) {
    const char* const names[] = {
        "boolean",   "integer", "integer range", "integer with multiplicity", "string",
        "undefined", ""};
    for (const char* name : names)
        EXPECT_NO_THROW(TypeNamed(name)) << '"' << name << '"';
    EXPECT_NE(Registry().BooleanType(), nullptr);
    EXPECT_NE(Registry().IntegerType(), nullptr);
    EXPECT_NE(Registry().StringType(), nullptr);
    EXPECT_NE(Registry().UndefinedType(), nullptr);
    EXPECT_NE(Registry().WorldType(), nullptr);
}

TEST(CoreVocabulary, EveryPropertyIsRegisteredWithItsTypes) {
    struct Case {
        const char* object;
        const char* singular;
        const char* plural;
        const char* index;
        const char* result;
    };
    const Case cases[] = {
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
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.singular) + " of \"" + c.object + '"';
        const PropertyAccessor* property = nullptr;
        ASSERT_NO_THROW(property = &PropertyOf(c.object, c.singular, c.index)) << name;
        EXPECT_EQ(&PropertyOf(c.object, c.plural, c.index), property) << name;
        EXPECT_EQ(property->resultType, &TypeNamed(c.result)) << name;
        EXPECT_EQ(property->indexType, &TypeNamed(c.index)) << name;
    }
}

TEST(CoreVocabulary, EveryCastIsRegisteredWithItsTypes) {
    struct Case {
        const char* from;
        const char* name;
        const char* to;
    };
    const Case cases[] = {
        {"string", "boolean", "boolean"},  {"boolean", "string", "string"},
        {"boolean", "boolean", "boolean"}, {"string", "integer", "integer"},
        {"integer", "string", "string"},   {"integer", "integer", "integer"},
        {"string", "uppercase", "string"}, {"string", "lowercase", "string"},
        {"string", "string", "string"},    {"undefined", "string", "string"},
    };
    for (const Case& c : cases) {
        const UnaryAccessor* cast = nullptr;
        ASSERT_NO_THROW(cast = &CastOf(c.from, c.name)) << c.from << " as " << c.name;
        EXPECT_EQ(cast->resultType, &TypeNamed(c.to)) << c.from << " as " << c.name;
        EXPECT_EQ(cast->fingerprint, &DependsOnlyOnParameters) << c.from << " as " << c.name;
    }
}

TEST(CoreVocabulary, EveryOperatorIsRegisteredWithItsTypes) {
    struct Case {
        BinaryOperatorID id;
        const char* operands;
        const char* result;
    };
    const Case cases[] = {
        {BinaryOperatorID::equal, "boolean", "boolean"},
        {BinaryOperatorID::plus, "integer", "integer"},
        {BinaryOperatorID::minus, "integer", "integer"},
        {BinaryOperatorID::times, "integer", "integer"},
        {BinaryOperatorID::divide, "integer", "integer"},
        {BinaryOperatorID::mod, "integer", "integer"},
        {BinaryOperatorID::equal, "integer", "boolean"},
        {BinaryOperatorID::lessThan, "integer", "boolean"},
        {BinaryOperatorID::lessThanOrEqual, "integer", "boolean"},
        {BinaryOperatorID::concatenate, "string", "string"},
        {BinaryOperatorID::equal, "string", "boolean"},
        {BinaryOperatorID::lessThan, "string", "boolean"},
        {BinaryOperatorID::lessThanOrEqual, "string", "boolean"},
        {BinaryOperatorID::startsWith, "string", "boolean"},
        {BinaryOperatorID::endsWith, "string", "boolean"},
        {BinaryOperatorID::contains, "string", "boolean"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.operands) + ' ' + BinaryOperatorID(c.id).Name();
        const BinaryAccessor* op = nullptr;
        ASSERT_NO_THROW(op = &OperatorOf(c.id, c.operands, c.operands)) << name;
        EXPECT_EQ(op->resultType, &TypeNamed(c.result)) << name;
        EXPECT_EQ(op->fingerprint, &DependsOnlyOnParameters) << name;
    }
    EXPECT_NO_THROW(TypeNamed("integer").UnaryOperator(UnaryOperatorID::minus));
}

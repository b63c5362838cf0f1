// Relevance text over floating-point numbers: IEEE results and the flags that stick to them,
// rounding to integers, the significance phrases, the text casts and the aggregates, with the
// exact answers or failures a query shows.
#include "relevance/tests/AnswerTables.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

namespace {

using Case = AnswerCase;

class FloatingPointAnswers : public AnswerTable {};

TEST_P(FloatingPointAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

#define ONE_BY_ZERO "(floating point \"1\" / floating point \"0\")"
#define ZERO_BY_ZERO "(floating point \"0\" / floating point \"0\")"

const Case ieee[] = {
    {ONE_BY_ZERO, "+infinity"},
    {"divided by zero of " ONE_BY_ZERO, "True"},
    {"finite of " ONE_BY_ZERO, "False"},
    {"infinite of " ONE_BY_ZERO, "True"},
    {"- " ONE_BY_ZERO, "-infinity"},
    {ZERO_BY_ZERO, "NaN"},
    {"invalid of " ZERO_BY_ZERO, "True"},
    {"nan of " ZERO_BY_ZERO, "True"},
    {"divided by zero of " ZERO_BY_ZERO, "False"},
    {ZERO_BY_ZERO " = " ZERO_BY_ZERO, "False"},
    {ZERO_BY_ZERO " < 1", "False"},
    {"divided by zero of (" ONE_BY_ZERO " + 1)", "True"},
    {"divided by zero of (1 + " ONE_BY_ZERO ")", "True"},
    {"inexact of (floating point \"0.1\" + floating point \"0.2\")", "True"},
    {"inexact of sum of (floating point \"0.1\"; floating point \"0.2\")", "True"},
    {"inexact of (floating point \"1\" + floating point \"2\")", "False"},
    {"overflow of (floating point \"1e308\" * 10)", "True"},
    {"underflow of (floating point \"1e-308\" / 1000000000)", "True"},
    {"overflow of floating point \"1e999\"", "True"},
    {"normal of floating point \"1e-310\"", "False"},
    {"invalid of sqrt of floating point \"-1\"", "True"},
    {"sqrt of 4", "2.0"},
    {"floating point \"2.0\" = 2", "True"},
    {"2 = floating point \"2.0\"", "True"},
    {"9007199254740993 = floating point \"9007199254740992\"", "True"},
    {"floating point \"1.5\" < 2", "True"},
    {"floating point \"2.5\" <= floating point \"2.5\"", "True"},
};
INSTANTIATE_TEST_SUITE_P(Ieee, FloatingPointAnswers, testing::ValuesIn(ieee));

const Case integers[] = {
    {"floating point \"2.5\" as integer", "2"},
    {"floating point \"3.5\" as integer", "3"},
    {"floating point \"-2.5\" as integer", "-3"},
    {"floating point \"-0.3\" as integer", "0"},
    {ZERO_BY_ZERO " as integer", "9223372036854775807"},
    {"floating point \"nan\" as integer", "9223372036854775807"},
    {"floating point \"-infinity\" as integer", "-9223372036854775808"},
    {"integer floor of floating point \"-0.5\"", "-1"},
    {"integer ceiling of floating point \"-0.5\"", "0"},
    {"integer floor of floating point \"nan\"", "evaluate: ArgumentDoesNotExist"},
    {"exists integer floor of floating point \"nan\"", "False"},
    {"integer floor of floating point \"1e300\"", "evaluate: ArgumentDoesNotExist"},
    {"3 as floating point = floating point \"3\"", "True"},
};
INSTANTIATE_TEST_SUITE_P(Integers, FloatingPointAnswers, testing::ValuesIn(integers));

const Case significance[] = {
    {"significance place of (3 as floating point)", "-15.0"},
    {"significance threshold of (3 as floating point) = floating point \"1e-15\"", "True"},
    {"more significance 2147483648 of floating point \"1\"", "evaluate: ArgumentDoesNotExist"},
    {"more significance (-1) of floating point \"1\"", "evaluate: ArgumentDoesNotExist"},
    {"significance threshold of more significance 2 of floating point \"1.0\" = floating point "
     "\"0.001\"",
     "True"},
    {"significance threshold of significance place 3 of floating point \"1\"", "1000.0"},
    {"significance threshold of ((-3) * floating point \"1.0\") = significance threshold of (3 "
     "* floating point \"1.0\")",
     "True"},
    {"floating point \"1.50\"", "1.50"},
    {"less significance 1 of floating point \"1.50\"", "1.5"},
    {"floating point \"12.5\" as standard notation", "12.5"},
    {"floating point \"1e16\" as standard notation", "evaluate: TooLargeForStandardNotation"},
    {"floating point \"1.50e30\" as scientific notation", "1.50e+30"},
    {"floating point \"abc\"", "evaluate: NotAFloatingPoint"},
    {"\"1,5\" as floating point", "evaluate: NotAFloatingPoint"},
    {"floating point (floating point \"2.5\")", "2.5"},
    {"floating point \"2.5\" as floating point", "2.5"},
};
INSTANTIATE_TEST_SUITE_P(Significance, FloatingPointAnswers, testing::ValuesIn(significance));

const Case aggregates[] = {
    {"sum of (floating point \"1.5\"; floating point \"2.5\") = 4", "True"},
    {"sum of (floating points (\"1\"; \"2\")) whose (it > 5) = 0", "True"},
    {"sum of (floating points (\"1\"; \"2\")) whose (it > 5)", "0.0"},
    {"product of (floating point \"1.5\"; floating point \"2\") = 3", "True"},
    {"product of (floating points (\"1\"; \"2\")) whose (it > 5) = 1", "True"},
    {"minimum of (floating points (\"1\"; \"2\")) whose (it > 5)",
     "evaluate: ArgumentDoesNotExist"},
    {"maximum of floating points (\"1.5\"; \"-2\"; \"9\")", "9.0"},
    {"unique values of floating points (\"2\"; \"1\"; \"2.0\")", "1.0; 2.0"},
    {"multiplicities of unique values of floating points (\"2\"; \"1\"; \"2.0\")", "1; 2"},
    // Every NaN falls in one entry, after +infinity.
    {"unique values of (floating points (\"nan\"; \"1\"; \"inf\"; \"-inf\"); " ZERO_BY_ZERO ")",
     "-infinity; 1.0; +infinity; NaN"},
    {"multiplicities of unique values of (floating points (\"nan\"; \"1\"); " ZERO_BY_ZERO ")",
     "1; 2"},
};
INSTANTIATE_TEST_SUITE_P(Aggregates, FloatingPointAnswers, testing::ValuesIn(aggregates));

TEST(FloatingPointTypes, ResultTypes) {
    EXPECT_EQ(RelevanceType("floating point \"1\""), "floating point");
    EXPECT_EQ(RelevanceType("1 + floating point \"1\""), "floating point");
    EXPECT_EQ(RelevanceType("floating point \"1\" as integer"), "integer");
    EXPECT_EQ(RelevanceType("sqrt of 2"), "floating point");
    EXPECT_EQ(RelevanceType("unique values of floating points (\"1\"; \"2\")"),
              "floating point with multiplicity");
}

} // namespace

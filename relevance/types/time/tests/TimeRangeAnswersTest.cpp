// Time ranges and timed values end to end: ranges built with "&" in every operand order, their
// ends and length, hull and intersection, containment, cuts at a time and to a length, unique
// values, the text form in the local zone (and its dependency on the zone), the vocabulary, and
// timed values made with "*" in both operand orders, plural operands included.
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "relevance/types/time/TimeZoneValue.h"
#include "relevance/types/time/tests/TimeAnswerCases.h"

#include <string>

namespace {

using timeanswers::Case;
using timeanswers::ZonedCase;

// Times counted in hours from 1 January 2002 00:00 UTC, and ranges between two of them.
#define T0 "time \"1 Jan 2002 00:00 +0000\""
#define AT(n) "(" T0 " + " #n " * hour)"
#define R(a, b) "(" AT(a) " & " AT(b) ")"

class TimeRangeAnswers : public AnswerTable {};

TEST_P(TimeRangeAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

const Case built[] = {
    {R(1, 3), "Tue, 01 Jan 2002 01:00:00 +0000 to Tue, 01 Jan 2002 03:00:00 +0000"},
    // The ends are ordered whichever comes first.
    {R(3, 1) " = " R(1, 3), "True"},
    {"start of " R(3, 1) " = " AT(1), "True"},
    {"end of " R(3, 1) " = " AT(3), "True"},
    {"length of " R(1, 3), "02:00:00"},
    {"length of " R(2, 2), "00:00:00"},
    // A time and an interval: the interval reaches forward from the time, a negative one back.
    {"(" AT(2) " & hour) = " R(2, 3), "True"},
    {"(" AT(2) " & -hour) = " R(1, 2), "True"},
    {"end of (" AT(2) " & -hour) = " AT(2), "True"},
    // An interval and a time: the interval reaches back to the time, a negative one forward.
    {"(hour & " AT(2) ") = " R(1, 2), "True"},
    {"(-hour & " AT(2) ") = " R(2, 3), "True"},
    // A range and a time, either way round: the least range holding both.
    {"(" R(1, 2) " & " AT(5) ") = " R(1, 5), "True"},
    {"(" AT(0) " & " R(1, 2) ") = " R(0, 2), "True"},
    {"(" R(1, 5) " & " AT(3) ") = " R(1, 5), "True"},
    {"(" R(1, 2) " & " R(4, 5) ") = " R(1, 5), "True"},
    // An end beyond the 64-bit microsecond range gives no value rather than wrapping.
    {"(" T0 " & greatest time interval)", "evaluate: ArgumentDoesNotExist"},
    {"(least time interval & " T0 ")", "evaluate: ArgumentDoesNotExist"},
};
INSTANTIATE_TEST_SUITE_P(Built, TimeRangeAnswers, testing::ValuesIn(built));

const Case combined[] = {
    {R(1, 3) " * " R(3, 6), "Tue, 01 Jan 2002 03:00:00 +0000 to Tue, 01 Jan 2002 03:00:00 +0000"},
    {R(1, 4) " * " R(3, 6) " = " R(3, 4), "True"},
    {R(1, 6) " * " R(2, 3) " = " R(2, 3), "True"},
    {R(1, 2) " * " R(5, 6), "evaluate: ArgumentDoesNotExist"},
    {R(5, 6) " * " R(1, 2), "evaluate: ArgumentDoesNotExist"},
    {"exists (" R(1, 2) " * " R(5, 6) ")", "False"},
    {R(1, 2) " + " R(5, 6), "Tue, 01 Jan 2002 01:00:00 +0000 to Tue, 01 Jan 2002 06:00:00 +0000"},
    {R(5, 6) " + " R(1, 2) " = " R(1, 6), "True"},
    {R(1, 6) " contains " R(2, 6), "True"},
    {R(2, 6) " contains " R(1, 6), "False"},
    {R(2, 6) " contains " R(2, 6), "True"},
    {R(1, 2) " contains " AT(1), "True"},
    {R(1, 2) " contains " AT(2), "True"},
    {R(1, 2) " contains " AT(3), "False"},
    {R(2, 2) " contains " AT(2), "True"},
    // No order relation between ranges.
    {R(1, 2) " < " R(1, 3), "bind: OperationNotDefined"},
    {"minimum of " R(1, 2), "bind: OperationNotDefined"},
};
INSTANTIATE_TEST_SUITE_P(Combined, TimeRangeAnswers, testing::ValuesIn(combined));

const Case cut[] = {
    {"range before " AT(2) " of " R(1, 3) " = " R(1, 2), "True"},
    {"range after " AT(2) " of " R(1, 3) " = " R(2, 3), "True"},
    {"range before " AT(1) " of " R(1, 3) " = " R(1, 1), "True"},
    {"range after " AT(3) " of " R(1, 3) " = " R(3, 3), "True"},
    {"range before " AT(5) " of " R(1, 3), "evaluate: ArgumentDoesNotExist"},
    {"range after " AT(0) " of " R(1, 3), "evaluate: ArgumentDoesNotExist"},
    {"initial part (2 * hour) of " R(1, 2) " = " R(1, 2), "True"},
    {"initial part (hour) of " R(1, 2) " = " R(1, 2), "True"},
    {"initial part (30 * minute) of " R(1, 3) " = (" AT(1) " & (" T0 " + 90 * minute))", "True"},
    {"initial part (0 * hour) of " R(1, 3) " = " R(1, 1), "True"},
    {"final part (0 * hour) of " R(1, 3) " = " R(3, 3), "True"},
    {"final part (hour) of " R(1, 3) " = " R(2, 3), "True"},
    {"final part (5 * hour) of " R(1, 3) " = " R(1, 3), "True"},
    {"initial part (-second) of " R(1, 3), "evaluate: ArgumentDoesNotExist"},
    {"final part (-second) of " R(1, 3), "evaluate: ArgumentDoesNotExist"},
};
INSTANTIATE_TEST_SUITE_P(Cut, TimeRangeAnswers, testing::ValuesIn(cut));

const Case unique[] = {
    {"multiplicities of unique values of (" R(1, 2) "; " R(0, 5) "; " R(2, 1) ")", "1; 2"},
    // Equal starts are ordered by their ends.
    {"lengths of unique values of (" R(1, 3) "; " R(1, 2) ")", "01:00:00; 02:00:00"},
    {"start of unique value of " R(4, 5) " = " AT(4), "True"},
};
INSTANTIATE_TEST_SUITE_P(Unique, TimeRangeAnswers, testing::ValuesIn(unique));

const Case timed[] = {
    {"item 1 of (" R(1, 2) " * 5)", "5"},
    {"item 1 of (5 * " R(1, 2) ")", "5"},
    {"item 0 of (" R(1, 2) " * 5) = " R(1, 2), "True"},
    {"item 0 of (5 * " R(1, 2) ") = " R(1, 2), "True"},
    {"item 1 of (false * " R(1, 2) ")", "False"},
    {"item 0 of (" R(1, 2) " * true) = " R(1, 2), "True"},
    {R(1, 2) " * 7", "Tue, 01 Jan 2002 01:00:00 +0000 to Tue, 01 Jan 2002 02:00:00 +0000, 7"},
    // A plural operand: each result points at the value the engine holds at that step.
    {"(item 1 of (" R(1, 2) " * it)) of (1; 2; 3)", "1; 2; 3"},
    {"(item 1 of (it * " R(1, 2) ")) of (4; 5)", "4; 5"},
    {"(length of item 0 of (it * true)) of (" R(1, 2) "; " R(1, 4) ")", "01:00:00; 03:00:00"},
    {"(it * " R(1, 2) ") of (4; 5)",
     "Tue, 01 Jan 2002 01:00:00 +0000 to Tue, 01 Jan 2002 02:00:00 +0000, 4; "
     "Tue, 01 Jan 2002 01:00:00 +0000 to Tue, 01 Jan 2002 02:00:00 +0000, 5"},
    {"number of (it * true) of (" R(1, 2) "; " R(1, 4) ")", "2"},
};
INSTANTIATE_TEST_SUITE_P(Timed, TimeRangeAnswers, testing::ValuesIn(timed));

TEST(TimedValues, AreTaggedTuplesOfTheRangeAndTheValue) {
    EXPECT_EQ(RelevanceType(R(1, 2) " * true"), "timed( time range, boolean )");
    EXPECT_EQ(RelevanceType("true * " R(1, 2)), "timed( time range, boolean )");
    EXPECT_EQ(RelevanceType(R(1, 2) " * 1"), "timed( time range, integer )");
    EXPECT_EQ(RelevanceType("1 * " R(1, 2)), "timed( time range, integer )");
    EXPECT_EQ(RelevanceType("item 0 of (1 * " R(1, 2) ")"), "time range");
}

class ZonedTimeRanges : public timeanswers::ZonedAnswerTable {};

TEST_P(ZonedTimeRanges, GiveTheExactAnswerInTheirZone) {
    ExpectTheAnswerInItsZone();
}

const ZonedCase zoned[] = {
    {timeanswers::east, R(1, 3) " as string",
     "Tue, 01 Jan 2002 02:00:00 +0100 to Tue, 01 Jan 2002 04:00:00 +0100"},
    {timeanswers::west, R(1, 3) " as string",
     "Mon, 31 Dec 2001 20:00:00 -0500 to Mon, 31 Dec 2001 22:00:00 -0500"},
};
INSTANTIATE_TEST_SUITE_P(Zoned, ZonedTimeRanges, testing::ValuesIn(zoned));

// Both ends are printed with the one offset in force now, even when summer time differs
// between them.
TEST(TimeRangeText, BothEndsCarryTheSameOffset) {
    Testing::ScopedEnvironment zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    const std::string text =
        RelevanceAnswer("(time \"1 Jan 2002 12:00 +0000\" & time \"1 Jul 2002 12:00 +0000\")");
    const std::size_t to = text.find(" to ");
    ASSERT_NE(to, std::string::npos) << text;
    const std::string first = text.substr(0, to);
    const std::string second = text.substr(to + 4);
    ASSERT_EQ(first.size(), second.size()) << text;
    EXPECT_EQ(first.substr(first.size() - 5), second.substr(second.size() - 5)) << text;
}

// The text form reads the local zone: a fingerprint recorded under one zone must not pass as
// unchanged under another.
TEST(TimeRangeText, ItsFingerprintChangesWithTheLocalZone) {
    Testing::ScopedEnvironment zone("TZ", timeanswers::east);
    auto expression = Bound(R(1, 3) " as string");
    InspectionFingerprint fingerprint;
    ASSERT_NE(First_Value_Of_Inspector_Expression_With_Fingerprint(expression.get(), &fingerprint),
              nullptr);
    ASSERT_TRUE(fingerprint.IsUsable());
    EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));
    zone.Set("TZ", timeanswers::west);
    EXPECT_FALSE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));
}

// Every other result depends only on the operands.
TEST(TimeRangeFingerprint, OtherResultsDoNotDependOnTheZone) {
    Testing::ScopedEnvironment zone("TZ", timeanswers::east);
    auto expression = Bound("length of (" R(1, 3) " + " R(4, 5) ")");
    InspectionFingerprint fingerprint;
    ASSERT_NE(First_Value_Of_Inspector_Expression_With_Fingerprint(expression.get(), &fingerprint),
              nullptr);
    ASSERT_TRUE(fingerprint.IsUsable());
    zone.Set("TZ", timeanswers::west);
    EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));
}

using namespace corevocabulary;

constexpr FingerprintFunction pure = &DependsOnlyOnParameters;
constexpr FingerprintFunction localZone = &DependsOn<&TimeZoneDependency>;

TEST(TimeRangeVocabulary, EveryEntryIsRegisteredWithItsTypes) {
    EXPECT_NO_THROW(TypeNamed("time range"));
    EXPECT_NO_THROW(TypeNamed("time range with multiplicity"));
    ExpectProperties({
        {"time range", "start", "starts", "", "time", pure},
        {"time range", "end", "ends", "", "time", pure},
        {"time range", "length", "lengths", "", "time interval", pure},
        {"time range", "range before", "ranges before", "time", "time range", pure},
        {"time range", "range after", "ranges after", "time", "time range", pure},
        {"time range", "initial part", "initial parts", "time interval", "time range", pure},
        {"time range", "final part", "final parts", "time interval", "time range", pure},
        {"time range", "unique value", "unique values", "", "time range with multiplicity", pure},
        {"time range with multiplicity", "multiplicity", "multiplicities", "", "integer", pure},
    });
    ExpectCasts({{"time range", "string", "string", localZone}});
    ExpectOperators({
        {BinaryOperatorID::concatenate, "time", "time", "time range", pure},
        {BinaryOperatorID::concatenate, "time", "time interval", "time range", pure},
        {BinaryOperatorID::concatenate, "time interval", "time", "time range", pure},
        {BinaryOperatorID::concatenate, "time range", "time", "time range", pure},
        {BinaryOperatorID::concatenate, "time", "time range", "time range", pure},
        {BinaryOperatorID::concatenate, "time range", "time range", "time range", pure},
        {BinaryOperatorID::plus, "time range", "time range", "time range", pure},
        {BinaryOperatorID::times, "time range", "time range", "time range", pure},
        {BinaryOperatorID::equal, "time range", "time range", "boolean", pure},
        {BinaryOperatorID::contains, "time range", "time", "boolean", pure},
        {BinaryOperatorID::contains, "time range", "time range", "boolean", pure},
        {BinaryOperatorID::times, "time range", "boolean", "timed( time range, boolean )", pure},
        {BinaryOperatorID::times, "boolean", "time range", "timed( time range, boolean )", pure},
        {BinaryOperatorID::times, "time range", "integer", "timed( time range, integer )", pure},
        {BinaryOperatorID::times, "integer", "time range", "timed( time range, integer )", pure},
    });
    EXPECT_ANY_THROW(OperatorOf(BinaryOperatorID::lessThan, "time range", "time range"));
}

} // namespace

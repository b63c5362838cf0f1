// Relevance text over versions, with the exact answers or failures a query shows: dotted
// versions and their text, the dotted and the text order, comparisons with strings, revisions,
// padding and the aggregates (whose order is not a strict weak order).
#include "relevance/tests/AnswerTables.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

namespace {

using Case = AnswerCase;

class VersionAnswers : public AnswerTable {};

TEST_P(VersionAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

const Case textsAndRevisions[] = {
    {"version \"1,2,3\"", "1,2,3"},
    {"pad of version \"1,2,3\"", "1.2.3.0"},
    {"major revision of version \"1,2,3\"", "1"},
    {"patch revision of version \"1,2,3\"", "3"},
    {"pad of version \"01.2\"", "1.2.0.0"},
    {"pad of version \"01.2.3.4\"", "01.2.3.4"},
    {"pad of version \"1.65536\"", "1.65536"},
    {"\"1.2\" as version", "1.2"},
    {"version \"1.2\" as version", "1.2"},
    {"version \" 1.2\" as string", " 1.2"},
    {"minor revision of version \"7\"", "0"},
    {"build revision of version \"1.2.3.4\"", "4"},
    {"major revision of version \"1.65535\"", "1"},
    {"minor revision of version \"1.65535\"", "65535"},
    {"major revision of version \"7b\"", "evaluate: VersionComponentsNotInspectable"},
    {"major revision of version \"1.65536\"", "evaluate: VersionComponentsNotInspectable"},
    {"major revision of version \"1.2.3.4.5\"", "evaluate: VersionComponentsNotInspectable"},
    {"major revision of version \"\"", "evaluate: VersionComponentsNotInspectable"},
    {"major revisions of (version \"1\"; version \"x\")",
     "evaluate: VersionComponentsNotInspectable"},
    {"exists major revision of version \"7b\"", "evaluate: VersionComponentsNotInspectable"},
};
INSTANTIATE_TEST_SUITE_P(TextsAndRevisions, VersionAnswers, testing::ValuesIn(textsAndRevisions));

const Case comparisons[] = {
    {"version \"1.2\" = version \"1.2.3\"", "True"},
    {"version \"1.2.3\" = version \"1.2\"", "True"},
    {"version \"1.2\" < version \"1.2.3\"", "False"},
    {"version \"1.2\" <= version \"1.2.3\"", "True"},
    {"version \"1.3\" > version \"1.2.9.9\"", "True"},
    {"version \"01.2\" = version \"1.2\"", "True"},
    {"version \"1.05\" = version \"1.5\"", "True"},
    {"version \"1.2\" < version \"1.2b\"", "True"},
    {"version \"10.0\" < version \"10.0a\"", "True"},
    {"version \"1.65536\" = version \"1.65536.0\"", "False"},
    // the text order of versions that are not dotted
    {"version \"1.05a\" < version \"1.5a\"", "True"},
    {"version \"1.9a\" < version \"1.10a\"", "True"},
    {"version \"00a\" < version \"0a\"", "True"},
    {"version \"0a\" < version \"1a\"", "True"},
    {"version \"1.0a\" > version \"1.00a\"", "True"},
    {"version \"1.9\" < version \"1.10b\"", "True"},
    // a string on either side is made into a version
    {"version \"1.2\" = \"1.2.3\"", "True"},
    {"\"1.2.3\" = version \"1.2\"", "True"},
    {"\"1.2\" < version \"1.2b\"", "True"},
    {"version \"1.10\" > \"1.9\"", "True"},
    {"version \"1.2\" != \"1.2.3\"", "False"},
    {"\"1.3\" >= version \"1.2.9.9\"", "True"},
    // no arithmetic, no order against other types
    {"version \"1\" + version \"1\"", "bind: OperationNotDefined"},
    {"version \"1\" = 1", "bind: OperationNotDefined"},
};
INSTANTIATE_TEST_SUITE_P(Comparisons, VersionAnswers, testing::ValuesIn(comparisons));

const Case aggregates[] = {
    {"unique values of (version \"1.2\"; version \"1.2.3\"; version \"1.3\")", "1.2; 1.3"},
    {"multiplicities of unique values of (version \"1.2\"; version \"1.2.3\"; version \"1.3\")",
     "2; 1"},
    {"unique values of (version \"1.3\"; version \"01.3\"; version \"1.2\")", "1.2; 1.3"},
    {"multiplicities of unique values of (version \"1.3\"; version \"01.3\"; version \"1.2\")",
     "1; 2"},
    // 1.2 equals 1.2.3 and 1.2.4, which differ from each other: it joins the first entry
    {"unique values of (version \"1.2.4\"; version \"1.2.3\"; version \"1.2\")", "1.2.3; 1.2.4"},
    {"multiplicities of unique values of (version \"1.2.4\"; version \"1.2.3\"; version \"1.2\")",
     "2; 1"},
    {"unique values of (version \"1.2\"; version \"1.2.4\"; version \"1.2.3\")", "1.2"},
    {"multiplicities of unique values of (version \"1.2\"; version \"1.2.4\"; version \"1.2.3\")",
     "3"},
    // 1.05 < 1.4b < 1.5 as texts, yet 1.05 = 1.5 as dotted versions
    {"unique values of (version \"1.5\"; version \"1.4b\"; version \"1.05\")", "1.4b; 1.5"},
    {"multiplicities of unique values of (version \"1.5\"; version \"1.4b\"; version \"1.05\")",
     "1; 2"},
    {"unique values of (version \"1\"; version \"2\") whose (it > \"5\")", "<none>"},
    {"major revisions of unique values of (version \"4.1\"; version \"3\")", "3; 4"},
    {"minimum of (version \"1.2.3\"; version \"1.2\"; version \"1.10\")", "1.2.3"},
    {"maximum of (version \"1.2\"; version \"1.2.3\"; version \"1.10\"; version \"1.10.1\")",
     "1.10"},
    {"extrema of (version \"2\"; version \"1.9b\"; version \"10\")", "1.9b, 10"},
    {"minimum of (version \"1\"; version \"2\") whose (it > \"5\")",
     "evaluate: ArgumentDoesNotExist"},
};
INSTANTIATE_TEST_SUITE_P(Aggregates, VersionAnswers, testing::ValuesIn(aggregates));

TEST(VersionTypes, ResultsHaveTheVersionTypes) {
    EXPECT_EQ(RelevanceType("version \"1\""), "version");
    EXPECT_EQ(RelevanceType("pad of version \"1\""), "version");
    // The count is part of the type, yet the entries still answer revision phrases, as the
    // aggregates table shows.
    EXPECT_EQ(RelevanceType("unique values of version \"1\""), "version with multiplicity");
    // Both ends come back as one pair, which an answer shows joined by a comma, as in "1.9b, 10".
    EXPECT_EQ(RelevanceType("extrema of version \"1\""), "( version, version )");
    EXPECT_EQ(RelevanceType("major revision of version \"1\""), "integer");
}

} // namespace

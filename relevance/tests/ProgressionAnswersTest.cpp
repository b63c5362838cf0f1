// "integers to" and "integers in" from relevance text to the answer a query shows.
#include "relevance/tests/AnswerTables.h"

#include <gtest/gtest.h>

namespace {

// Checks integer progressions, which rise or fall between two bounds with an optional step; each
// row runs as its own test.
class ProgressionAnswers : public AnswerTable {};

TEST_P(ProgressionAnswers, Answers) {
    ExpectTheAnswer();
}

// Without a step the direction follows the bounds, so (5, 2) counts down. The end need not be hit:
// 1, 5, 9 stops before 13. A step away from the end yields nothing, but step 0 fails. Rows ending
// at greatest integer require stopping without overflow, and the exists row is practical only if
// values are produced on demand.
INSTANTIATE_TEST_SUITE_P(
    Progressions, ProgressionAnswers,
    testing::Values(AnswerCase{"integers to 3", "0; 1; 2; 3"}, AnswerCase{"integers to 0", "0"},
                    AnswerCase{"integers to (-2)", "0; -1; -2"},
                    AnswerCase{"integers in (5, 2)", "5; 4; 3; 2"},
                    AnswerCase{"integers in (1, 10, 4)", "1; 5; 9"},
                    AnswerCase{"integers in (10, 1, -4)", "10; 6; 2"},
                    AnswerCase{"integers in (1, 10, -1)", "<none>"},
                    AnswerCase{"integers in (1, 10, 0)",
                               "evaluate: InvalidArithmeticProgressionStep"},
                    AnswerCase{"integers in (9223372036854774807 + 999, 9223372036854775807)",
                               "9223372036854775806; 9223372036854775807"},
                    AnswerCase{"exists integers in (1, 9223372036854775807)", "True"},
                    AnswerCase{"number of integers in (1, 1000000, 1000)", "1000"},
                    AnswerCase{"integer in (3, 1)", "evaluate: ArgumentNotUnique"},
                    AnswerCase{"sum of integers to 100", "5050"}));

} // namespace

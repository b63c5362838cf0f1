// "conjunction" and "disjunction" run as the engine runs an aggregate: one state, re-initialised
// for each evaluation, fed every value, then asked for its results; and their registrations.
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corevocabulary;

namespace {

using Results = std::vector<bool>;

Results Aggregate(Aggregation& aggregation, const std::vector<bool>& values) {
    std::vector<boolean> booleans(values.begin(), values.end());
    return aggregation.Run<boolean>(booleans,
                                    [](const boolean& b) { return static_cast<bool>(b); });
}

} // namespace

TEST(BooleanAggregates, OneResultThatTheFirstDifferingValueFixes) {
    struct Case {
        std::vector<bool> values;
        bool conjunction;
        bool disjunction;
    } const cases[] = {
        {{}, true, false},
        {{true}, true, true},
        {{false}, false, false},
        {{true, true}, true, true},
        {{true, false, true}, false, true},
        {{false, false}, false, false},
        {{false, true, false}, false, true},
    };
    Aggregation conjunction(PropertyOf("boolean", "conjunction"));
    Aggregation disjunction(PropertyOf("boolean", "disjunctions"));
    for (const Case& c : cases) {
        EXPECT_EQ(Aggregate(conjunction, c.values), Results{c.conjunction})
            << ::testing::PrintToString(c.values);
        EXPECT_EQ(Aggregate(disjunction, c.values), Results{c.disjunction})
            << ::testing::PrintToString(c.values);
    }
}

TEST(BooleanAggregatesVocabulary, EveryRegistrationIsThere) {
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectProperties({
        {"boolean", "conjunction", "conjunctions", "", "boolean", parameters},
        {"boolean", "disjunction", "disjunctions", "", "boolean", parameters},
    });
}

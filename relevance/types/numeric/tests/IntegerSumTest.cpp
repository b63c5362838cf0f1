// The "sum" of integers, run as the engine runs an aggregate: one state, re-initialised for each
// evaluation, fed every value, then asked for its results.
#include "relevance/types/numeric/IntegerSum.h"
#include "relevance/types/core/tests/CoreVocabulary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using namespace corevocabulary;

namespace {

constexpr std::int64_t greatest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

// Runs one evaluation on the caller's aggregation, so whatever state it keeps is carried into the
// next call. An empty result means the aggregate gave no sum, which is different from a sum of 0.
std::vector<std::int64_t> Sums(Aggregation& aggregation, const std::vector<std::int64_t>& values) {
    std::vector<integer> integers;
    for (const std::int64_t value : values)
        integers.emplace_back(value);
    return aggregation.Run<integer>(integers, [](const integer& sum) { return sum.Value(); });
}

} // namespace

// Overflow is judged on the running total, in order, and is final: greatest;1;-1 gives nothing
// although its true sum fits. greatest;least;greatest passes through -1 and ends at greatest - 1,
// never leaving the range.
TEST(IntegerSum, GivesOneSumOrNoneAfterAnOverflow) {
    using Sums = std::vector<std::int64_t>;
    struct Case {
        const char* name;
        std::vector<std::int64_t> values;
        Sums sums;
    } const cases[] = {
        {"1;2;3", {1, 2, 3}, {6}},
        {"nothing", {}, {0}},
        {"negative", {-5, 2}, {-3}},
        {"greatest", {greatest}, {greatest}},
        {"greatest;1", {greatest, 1}, {}},
        {"least;-1", {least, -1}, {}},
        {"overflow then back", {greatest, 1, -1}, {}},
        {"overflow then far back", {greatest, greatest, least, least}, {}},
        {"least;greatest", {least, greatest}, {-1}},
        {"greatest;least;greatest", {greatest, least, greatest}, {greatest - 1}},
        {"to the edge and back", {greatest - 1, 1, -greatest}, {0}},
    };
    // Shared by all the rows, so a row that follows an overflow also shows that the failed state
    // was cleared.
    Aggregation aggregation(PropertyOf("integer", "sum"));
    EXPECT_EQ(aggregation.Run<integer>(std::vector<integer>{},
                                       [](const integer& sum) { return sum.Value(); }),
              Sums{0});
    // The alias `Sums` declared in this test hides the helper function, hence the leading `::`.
    for (const Case& c : cases)
        EXPECT_EQ(::Sums(aggregation, c.values), c.sums) << c.name;
}

TEST(IntegerSum, EachEvaluationStartsAfresh) {
    Aggregation aggregation(PropertyOf("integer", "sums"));
    EXPECT_EQ(Sums(aggregation, {greatest, 1}), std::vector<std::int64_t>{});
    EXPECT_EQ(Sums(aggregation, {4, 5}), std::vector<std::int64_t>{9});
    // The repeat catches a total that is kept between runs, which would give 18.
    EXPECT_EQ(Sums(aggregation, {4, 5}), std::vector<std::int64_t>{9});
}

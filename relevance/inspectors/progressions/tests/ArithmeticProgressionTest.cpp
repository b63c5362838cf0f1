// The progression iterator run as the engine runs it (start, then values while not finished),
// reused from one index to the next, up to the ends of the 64-bit range; and its registrations.
#include "relevance/inspectors/progressions/ArithmeticProgression.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using namespace corevocabulary;

namespace {

using Values = std::vector<std::int64_t>;

constexpr std::int64_t greatest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

// At most `cap` values, so that a run that never ends fails instead of hanging.
template <class Start>
Values Run(arithmetic_progression& progression, Start start, std::size_t cap = 64) {
    start();
    Values values;
    while (!progression.Finished() && values.size() < cap)
        values.push_back(progression.Next().Value());
    return values;
}

Values To(arithmetic_progression& p, std::int64_t limit) {
    return Run(p, [&] { p.Start1(integer(limit)); });
}

Values In(arithmetic_progression& p, std::int64_t first, std::int64_t last) {
    const integer a(first), b(last);
    return Run(p, [&] { p.Start2(arithmetic_progression::Pair(a, b)); });
}

Values InBy(arithmetic_progression& p, std::int64_t first, std::int64_t last, std::int64_t step) {
    const integer a(first), b(last), c(step);
    return Run(p, [&] { p.Start3(arithmetic_progression::Triple(a, b, c)); });
}

} // namespace

TEST(ArithmeticProgression, CountsTowardsTheLimitAndStopsAtTheEdgesOfTheRange) {
    arithmetic_progression p;
    EXPECT_EQ(To(p, 0), (Values{0}));
    EXPECT_EQ(To(p, 3), (Values{0, 1, 2, 3}));
    EXPECT_EQ(To(p, -2), (Values{0, -1, -2}));
    EXPECT_EQ(In(p, 5, 5), (Values{5}));
    EXPECT_EQ(In(p, 5, 2), (Values{5, 4, 3, 2}));
    EXPECT_EQ(InBy(p, 1, 10, 4), (Values{1, 5, 9}));
    EXPECT_EQ(InBy(p, 10, 1, -4), (Values{10, 6, 2}));
    EXPECT_EQ(InBy(p, 1, 10, -1), (Values{}));
    EXPECT_EQ(InBy(p, 10, 1, 1), (Values{}));
    EXPECT_EQ(InBy(p, 1, 9, 4), (Values{1, 5, 9}));
    EXPECT_EQ(In(p, greatest - 1, greatest), (Values{greatest - 1, greatest}));
    EXPECT_EQ(In(p, least + 1, least), (Values{least + 1, least}));
    EXPECT_EQ(InBy(p, greatest - 5, greatest, 4), (Values{greatest - 5, greatest - 1}));
    EXPECT_EQ(InBy(p, 0, greatest, greatest), (Values{0, greatest}));
    EXPECT_EQ(InBy(p, least, greatest, greatest), (Values{least, -1, greatest - 1}));
    EXPECT_EQ(InBy(p, greatest, least, least), (Values{greatest, -1}));
    EXPECT_EQ(To(p, least).size(), 64u);
    // after a run that ended at the edge, the next starts afresh
    EXPECT_EQ(To(p, 1), (Values{0, 1}));
    EXPECT_THROW(p.Next(), NoSuchObject);
}

TEST(ArithmeticProgression, AStepOfZeroIsRefusedWithItsMessage) {
    arithmetic_progression p;
    const integer a(1), b(10), zero(0);
    try {
        p.Start3(arithmetic_progression::Triple(a, b, zero));
        FAIL() << "a step of 0 was accepted";
    } catch (const InvalidArithmeticProgressionStep& e) {
        EXPECT_STREQ(e.what(), "\"integers in\" step argument must not be 0");
    }
}

TEST(ArithmeticProgressionVocabulary, EveryRegistrationIsThere) {
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectProperties({
        {"", "integer to", "integers to", "integer", "integer", parameters},
        {"", "integer in", "integers in", "( integer, integer )", "integer", parameters},
        {"", "integer in", "integers in", "( integer, integer, integer )", "integer", parameters},
    });
}

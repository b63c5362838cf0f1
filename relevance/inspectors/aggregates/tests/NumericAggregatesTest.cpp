// "product", "mean" and "standard deviation" run as the engine runs an aggregate, with the exact
// doubles and flags of their results; and their registrations.
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "relevance/types/numeric/FloatingPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace corevocabulary;

namespace {

constexpr std::int64_t greatest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t huge = std::int64_t{1} << 40;

std::vector<integer> Integers(const std::vector<std::int64_t>& values) {
    return std::vector<integer>(values.begin(), values.end());
}

std::vector<floating_point> Floats(const std::vector<double>& values) {
    std::vector<floating_point> floats;
    for (const double value : values)
        floats.push_back(MakeFloatingPoint(value));
    return floats;
}

// The one result of an aggregate of floating points.
template <class T>
floating_point Only(Aggregation& aggregation, const std::vector<T>& values) {
    const auto results =
        aggregation.Run<floating_point>(values, [](const floating_point& x) { return x; });
    EXPECT_EQ(results.size(), 1u);
    return results.empty() ? floating_point() : results.front();
}

bool RaisedInvalid(const floating_point& x) {
    return (x.Flags() & FloatingPointFlag::invalid) != 0;
}

} // namespace

TEST(IntegerProduct, OneProductOrNoneOnceItOverflowed) {
    using Products = std::vector<std::int64_t>;
    struct Case {
        const char* name;
        std::vector<std::int64_t> values;
        Products products;
    } const cases[] = {
        {"nothing", {}, {1}},
        {"2;3", {2, 3}, {6}},
        {"huge;huge;0", {huge, huge, 0}, {}},
        {"0;huge;huge", {0, huge, huge}, {0}},
        {"-1;least", {-1, least}, {}},
        {"least;-1", {least, -1}, {}},
        {"-1;greatest", {-1, greatest}, {-greatest}},
        {"least;1", {least, 1}, {least}},
        {"-2;-3", {-2, -3}, {6}},
    };
    Aggregation product(PropertyOf("integer", "product"));
    for (const Case& c : cases)
        EXPECT_EQ(
            product.Run<integer>(Integers(c.values), [](const integer& n) { return n.Value(); }),
            c.products)
            << c.name;
}

TEST(Mean, IsTheSumDividedByTheCount) {
    Aggregation ofIntegers(PropertyOf("integer", "mean"));
    EXPECT_EQ(Only(ofIntegers, Integers({1, 2, 4})).Value(), 2.3333333333333335);
    EXPECT_EQ(Only(ofIntegers, Integers({-3})).Value(), -3.0);
    const floating_point none = Only(ofIntegers, Integers({}));
    EXPECT_TRUE(std::isnan(none.Value()));
    EXPECT_TRUE(RaisedInvalid(none));
    Aggregation ofFloats(PropertyOf("floating point", "means"));
    EXPECT_EQ(Only(ofFloats, Floats({0.5, 1.5})).Value(), 1.0);
    EXPECT_FALSE(RaisedInvalid(Only(ofFloats, Floats({0.5, 1.5}))));
    EXPECT_TRUE(std::isnan(Only(ofFloats, Floats({})).Value()));
}

TEST(StandardDeviation, OfThePopulationAndNeverNaNForEqualValues) {
    Aggregation ofIntegers(PropertyOf("integer", "standard deviation"));
    EXPECT_EQ(Only(ofIntegers, Integers({2, 4, 4, 4, 5, 5, 7, 9})).Value(), 2.0);
    EXPECT_EQ(Only(ofIntegers, Integers({7})).Value(), 0.0);
    const floating_point none = Only(ofIntegers, Integers({}));
    EXPECT_TRUE(std::isnan(none.Value()));
    EXPECT_TRUE(RaisedInvalid(none));

    Aggregation ofFloats(PropertyOf("floating point", "standard deviations"));
    EXPECT_EQ(Only(ofFloats, Floats({0.1, 0.1})).Value(), 0.0);
    // rounding makes the variance of three 0.1 come out slightly below zero
    const floating_point three = Only(ofFloats, Floats({0.1, 0.1, 0.1}));
    EXPECT_EQ(three.Value(), 0.0);
    EXPECT_FALSE(RaisedInvalid(three));
    // other equal values: rounding may leave a small positive residue, never a NaN
    for (const double x : {0.1, 0.7, 1e-3, 123.456, 1e10 / 3}) {
        const floating_point deviation = Only(ofFloats, Floats({x, x, x, x, x, x, x}));
        EXPECT_GE(deviation.Value(), 0.0) << x;
        EXPECT_LT(deviation.Value(), x * 1e-6) << x;
        EXPECT_FALSE(RaisedInvalid(deviation)) << x;
    }
}

TEST(NumericAggregatesVocabulary, EveryRegistrationIsThere) {
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectProperties({
        {"integer", "product", "products", "", "integer", parameters},
        {"floating point", "mean", "means", "", "floating point", parameters},
        {"integer", "mean", "means", "", "floating point", parameters},
        {"floating point", "standard deviation", "standard deviations", "", "floating point",
         parameters},
        {"integer", "standard deviation", "standard deviations", "", "floating point", parameters},
    });
}

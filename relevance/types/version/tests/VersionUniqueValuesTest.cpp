// Tests of "unique values" over versions, whose order is not a strict weak order: each version
// joins the first equal entry (which keeps its version), the entries stay ascending, and the
// state starts afresh with every aggregation.
#include "relevance/types/version/InspectorVersion.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/tests/CoreVocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using corevocabulary::BytesOf;
using corevocabulary::Literal;

namespace {

using Counted = std::vector<std::pair<std::string, std::int64_t>>;

Counted UniqueValues(unique_value_aggregator<inspector_version>& aggregator,
                     const std::vector<std::string>& texts) {
    aggregator.Initialize();
    for (const std::string& text : texts)
        aggregator.Aggregate(Of{}, inspector_version(Literal(text)));
    Counted results;
    try {
        for (auto value = aggregator.FirstFinal();; value = aggregator.NextFinal())
            results.emplace_back(BytesOf(AsString(value.Value())), value.Multiplicity());
    } catch (const NoSuchObject&) {
    }
    return results;
}

struct UniqueCase {
    std::vector<std::string> values;
    Counted expected;
};

class VersionUniqueValues : public testing::TestWithParam<UniqueCase> {};

TEST_P(VersionUniqueValues, CountsEachVersionWithTheFirstEqualEntry) {
    unique_value_aggregator<inspector_version> aggregator;
    EXPECT_EQ(UniqueValues(aggregator, GetParam().values), GetParam().expected);
}

const UniqueCase uniques[] = {
    {{"1.2", "1.2.3", "1.3"}, {{"1.2", 2}, {"1.3", 1}}},
    {{"1.2", "1.2.0"}, {{"1.2", 2}}},
    {{"1.3", "01.3", "1.2"}, {{"1.2", 1}, {"1.3", 2}}},
    // 1.2 equals both 1.2.3 and 1.2.4, which differ: it joins the first of them in order
    {{"1.2.3", "1.2.4", "1.2"}, {{"1.2.3", 2}, {"1.2.4", 1}}},
    {{"1.2.4", "1.2.3", "1.2", "1.2"}, {{"1.2.3", 3}, {"1.2.4", 1}}},
    // 1.2 came first, so 1.2.3 and 1.2.4 both join it
    {{"1.2", "1.2.4", "1.2.3"}, {{"1.2", 3}}},
    // 1.05 < 1.4b < 1.5 as texts, yet 1.05 = 1.5 as dotted versions: a search keyed by the
    // order stops at 1.4b and would count 1.05 apart from 1.5
    {{"1.4b", "1.5", "1.05"}, {{"1.4b", 1}, {"1.5", 2}}},
    {{"1.5", "1.4b", "1.05", "1.5.0"}, {{"1.4b", 1}, {"1.5", 3}}},
    // text comparisons mixed with dotted ones
    {{"1.2b", "1.2", "1.2.3", "1.2b", "1.10"}, {{"1.2", 2}, {"1.2b", 2}, {"1.10", 1}}},
    {{}, {}},
};
INSTANTIATE_TEST_SUITE_P(Values, VersionUniqueValues, testing::ValuesIn(uniques));

// Many versions that are pairwise equal to a short one but ordered among themselves: a
// comparison-keyed tree would misplace them; the list keeps every count.
TEST(VersionUniqueValuesOrder, CountsEveryValueOfAMixedSequence) {
    std::vector<std::string> values;
    for (int i = 40; i > 0; --i) {
        values.push_back("1." + std::to_string(i % 7) + "." + std::to_string(i));
        if (i % 5 == 0) values.push_back("1");
    }
    unique_value_aggregator<inspector_version> aggregator;
    const Counted results = UniqueValues(aggregator, values);
    std::int64_t total = 0;
    for (const auto& [text, count] : results)
        total += count;
    EXPECT_EQ(total, static_cast<std::int64_t>(values.size()));
    // the entries are ascending
    for (std::size_t i = 1; i < results.size(); ++i)
        EXPECT_TRUE(bool(inspector_version(Literal(results[i - 1].first)) <
                         inspector_version(Literal(results[i].first))))
            << results[i - 1].first << " before " << results[i].first;
}

TEST(VersionUniqueValuesOrder, StartsAfreshAndRefusesResultsPastTheEnd) {
    unique_value_aggregator<inspector_version> aggregator;
    EXPECT_EQ(UniqueValues(aggregator, {"2", "2.1"}), (Counted{{"2", 2}}));
    EXPECT_EQ(UniqueValues(aggregator, {"3"}), (Counted{{"3", 1}}));
    EXPECT_THROW(aggregator.NextFinal(), NoSuchObject);
    aggregator.Initialize();
    EXPECT_THROW(aggregator.FirstFinal(), NoSuchObject);
}

} // namespace

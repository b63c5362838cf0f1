// The background receiver's scheduling arithmetic and its relevance-class words, as tables.
#include "agent/sites/advice/EasyBackgroundReceiver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::int64_t second = 1'000'000;
constexpr std::int64_t hour = 3600 * second;
constexpr std::int64_t day = 24 * hour;

struct DueCase {
    const char* what;
    std::int64_t period, last, now, spread, change;
    bool due;
};

class TimeToEvaluateTable : public testing::TestWithParam<DueCase> {};

TEST_P(TimeToEvaluateTable, DueOnlyAcrossAPeriodBoundaryAfterAChange) {
    const DueCase& c = GetParam();
    EXPECT_EQ(EasyBackgroundReceiver::TimeToEvaluate(TimeInterval(c.period), TimeInterval(c.last),
                                                     TimeInterval(c.now), TimeInterval(c.spread),
                                                     TimeInterval(c.change)),
              c.due)
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeToEvaluateTable,
    testing::Values(
        DueCase{"no previous pass", day, 0, 10 * hour, 0, 0, true},
        DueCase{"no previous pass, far in time", day, 0, 100 * day, 0, 0, true},
        DueCase{"same day", day, 10 * day + hour, 10 * day + 20 * hour, 0, 10 * day, false},
        DueCase{"across midnight, change that day", day, 10 * day + 20 * hour, 11 * day + hour, 0,
                10 * day + 2 * hour, true},
        DueCase{"across midnight, change before that day", day, 10 * day + 20 * hour,
                11 * day + hour, 0, 9 * day, false},
        // A spread of 5 hours moves the boundary to 19:00.
        DueCase{"spread moves the boundary before the last pass", day, 10 * day + 20 * hour,
                11 * day + hour, 5 * hour, 10 * day + 20 * hour, false},
        DueCase{"spread moves the boundary between the passes", day, 10 * day + 18 * hour,
                10 * day + 20 * hour, 5 * hour, 10 * day + 18 * hour, true},
        DueCase{"below a second counts as always", second / 2, 5 * second, 5 * second, 0, 0, true},
        DueCase{"zero period", 0, 5 * second, 5 * second, 0, 0, true},
        DueCase{"one second, same second", second, 5 * second + 1, 5 * second + 900000, 0,
                5 * second, false},
        DueCase{"one second, next second", second, 5 * second + 1, 6 * second, 0, 5 * second,
                true}));

TEST(TimeToEvaluate, ThePeriodIsRaisedToASecond) {
    for (const std::int64_t micro : {std::int64_t{0}, std::int64_t{1}, second - 1}) {
        TimeInterval period(micro);
        EasyBackgroundReceiver::Gcd(period);
        EXPECT_EQ(period, TimeInterval::Second());
    }
    TimeInterval longer(2 * second);
    EasyBackgroundReceiver::Gcd(longer);
    EXPECT_EQ(longer, TimeInterval(2 * second));
}

TEST(TimeToEvaluate, TheOneArgumentFormUsesThePassTimes) {
    EasyBackgroundReceiver::ResetEvaluationTimes(TimeInterval(0), TimeInterval(10 * hour),
                                                 TimeInterval(0));
    EXPECT_TRUE(EasyBackgroundReceiver::TimeToEvaluate(TimeInterval(day)));
    EasyBackgroundReceiver::ResetEvaluationTimes(TimeInterval(hour), TimeInterval(10 * hour),
                                                 TimeInterval(0));
    EXPECT_FALSE(EasyBackgroundReceiver::TimeToEvaluate(TimeInterval(day)));
}

struct ClassCase {
    std::string text;
    SubsequentRelevanceState state;
};

class ClassWords : public testing::TestWithParam<ClassCase> {};

TEST_P(ClassWords, ExactWordsOnly) {
    const std::string& text = GetParam().text;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_EQ(DetermineSubsequentRelevanceState(ConstData(bytes, bytes + text.size())),
              GetParam().state)
        << text;
}

INSTANTIATE_TEST_SUITE_P(
    Words, ClassWords,
    testing::Values(ClassCase{"Applicability", SubsequentRelevanceState::applicability},
                    ClassCase{"Targeting", SubsequentRelevanceState::targeting},
                    ClassCase{"Expiration", SubsequentRelevanceState::expiration},
                    ClassCase{"Failure", SubsequentRelevanceState::failure},
                    ClassCase{"targeting", SubsequentRelevanceState::none},
                    ClassCase{"Targeting ", SubsequentRelevanceState::none},
                    ClassCase{"", SubsequentRelevanceState::none},
                    ClassCase{"Target", SubsequentRelevanceState::none}));

} // namespace

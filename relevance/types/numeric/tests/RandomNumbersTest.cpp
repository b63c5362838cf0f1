// Random numbers: the bounds of the one-sided draws (checked over many real draws), the mapping
// of chosen draws onto integers and onto [0, 1] (through a context that hands out chosen draws),
// the threshold and clear flags of a floating draw, the missing context, and that nothing is
// cached.
#include "relevance/types/numeric/RandomNumbers.h"

#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace {

// The crypto side of the programs that evaluate relevance.
class CryptoContext : public InspectorContext, public OpenSSLCryptoInspectorContext {};

// Hands out the chosen draws in order and remembers the bounds it was asked for.
class ChosenDraws : public InspectorContext, public OpenSSLCryptoInspectorContext {
public:
    explicit ChosenDraws(std::deque<std::uint64_t> draws) : draws(std::move(draws)) {}

    std::uint64_t InspectorSecureRandom64() const override { return Next(); }
    std::uint64_t InspectorSecureRandom64(std::uint64_t max) const override {
        bounds.push_back(max);
        return Next();
    }

    std::size_t Remaining() const { return draws.size(); }

    mutable std::vector<std::uint64_t> bounds;

private:
    // 0 once the chosen draws are used up.
    std::uint64_t Next() const {
        if (draws.empty()) return 0;
        const std::uint64_t draw = draws.front();
        draws.pop_front();
        return draw;
    }
    mutable std::deque<std::uint64_t> draws;
};

std::set<std::string> Answers(const std::string& text, int count) {
    const CryptoContext context;
    std::set<std::string> answers;
    for (int n = 0; n < count; ++n)
        answers.insert(RelevanceAnswer(text, &context));
    return answers;
}

TEST(RandomIntegers, StayWithinTheirOneSidedRange) {
    EXPECT_EQ(Answers("random integer of 0", 50), std::set<std::string>{"0"});
    // 600 draws from six numbers: every one comes out, and nothing else.
    EXPECT_EQ(Answers("random integer of (-5)", 600),
              (std::set<std::string>{"-5", "-4", "-3", "-2", "-1", "0"}));
    EXPECT_EQ(Answers("random integer of 5", 600),
              (std::set<std::string>{"0", "1", "2", "3", "4", "5"}));
    for (const std::string& answer : Answers("random integer of 9223372036854775807", 50))
        EXPECT_EQ(answer.find('-'), std::string::npos) << answer;
}

TEST(RandomIntegers, TheLeastIntegerHasNoRange) {
    const CryptoContext context;
    EXPECT_EQ(RelevanceAnswer("random integer of (-9223372036854775807 - 1)", &context),
              "evaluate: ArgumentDoesNotExist");
}

TEST(RandomNumbers, NeedTheCryptoSideOfTheContext) {
    const InspectorContext plain;
    for (const char* text : {"random integer", "random integer of 5", "random floating point"}) {
        EXPECT_EQ(RelevanceAnswer(text), "evaluate: NoInspectorContext") << text;
        EXPECT_EQ(RelevanceAnswer(text, &plain), "evaluate: NoInspectorContext") << text;
    }
}

TEST(RandomIntegers, MapChosenDraws) {
    const ChosenDraws context({3, 0, 5, 0xffffffffffffffffu, 0x8000000000000000u, 7, 3});
    EXPECT_EQ(RelevanceAnswer("random integer of (-5)", &context), "-2");
    EXPECT_EQ(RelevanceAnswer("random integer of (-5)", &context), "-5");
    EXPECT_EQ(RelevanceAnswer("random integer of (-5)", &context), "0");
    EXPECT_EQ(context.bounds, (std::vector<std::uint64_t>{5, 5, 5}));
    EXPECT_EQ(RelevanceAnswer("random integer", &context), "-1");
    EXPECT_EQ(RelevanceAnswer("random integer", &context), "-9223372036854775808");
    EXPECT_EQ(RelevanceAnswer("random integer of 9223372036854775807", &context), "7");
    EXPECT_EQ(context.bounds.back(), 9223372036854775807u);
    EXPECT_EQ(RelevanceAnswer("random integer of 5", &context), "3");
}

TEST(RandomFloatingPoints, MapChosenDrawsOntoZeroToOne) {
    const ChosenDraws context({0, 0x8000000000000000u, 0x7fffffffffffffffu, 0xc000000000000000u});
    const InspectorContextMaintainer installed(&context);
    EXPECT_EQ(RandomFloatingPoint().Value(), 0.5);
    EXPECT_EQ(RandomFloatingPoint().Value(), 0.0);
    EXPECT_EQ(RandomFloatingPoint().Value(), 1.0);
    EXPECT_EQ(RandomFloatingPoint().Value(), 0.25);
}

TEST(RandomFloatingPoints, HaveTheThresholdTenToTheMinus15AndNoFlags) {
    const ChosenDraws context({0x123456789abcdef1u, 0x7fffffffffffffffu});
    const InspectorContextMaintainer installed(&context);
    // Flags raised by an earlier inexact computation are neither carried nor left behind.
    volatile double third = 1.0;
    third = third / 3.0;
    ASSERT_NE(std::fetestexcept(FE_INEXACT), 0);
    for (int n = 0; n < 2; ++n) {
        const floating_point draw = RandomFloatingPoint();
        EXPECT_EQ(draw.Threshold(), 1e-15);
        EXPECT_EQ(draw.Flags(), 0u);
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
        EXPECT_GE(draw.Value(), 0.0);
        EXPECT_LE(draw.Value(), 1.0);
    }
}

TEST(RandomFloatingPoints, AnswerEndToEnd) {
    const CryptoContext context;
    for (const char* text :
         {"random floating point >= 0 and random floating point <= 1",
          "significance threshold of random floating point = \"1e-15\" as floating point",
          "not inexact of random floating point and not overflow of random floating point"})
        EXPECT_EQ(RelevanceAnswer(text, &context), "True") << text;
}

// Every evaluation draws anew: the same bound expression gives the next draw each time, and a
// recorded fingerprint is only taken as unchanged after a new draw has been made and compared.
TEST(RandomNumbers, AreNeverCached) {
    const ChosenDraws context({1, 2, 3, 4});
    auto expression = Bound("random integer", &context);
    for (const char* expected : {"1", "2"}) {
        const auto* value =
            static_cast<const std::int64_t*>(First_Value_Of_Inspector_Expression(expression.get()));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(std::to_string(*value), expected);
    }
    InspectionFingerprint fingerprint;
    EXPECT_NE(First_Value_Of_Inspector_Expression_With_Fingerprint(expression.get(), &fingerprint),
              nullptr);
    EXPECT_FALSE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));
    // The check drew the fourth number.
    EXPECT_EQ(context.Remaining(), 0u);

    using namespace corevocabulary;
    ExpectProperties({
        {"", "random floating point", "random floating points", "", "floating point", nullptr},
        {"", "random integer", "random integers", "", "integer", nullptr},
        {"integer", "random integer", "random integers", "", "integer", nullptr},
    });
}

} // namespace

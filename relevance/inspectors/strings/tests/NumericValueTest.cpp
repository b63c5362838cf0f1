// "numeric value" of a string: the first run of ASCII digits, up to the largest integer; and its
// registration.
#include "relevance/inspectors/strings/NumericValue.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace corevocabulary;

namespace {

std::optional<std::int64_t> Numeric(const std::string& text) {
    try {
        return numeric_value_of(Literal(text)).Value();
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

} // namespace

TEST(NumericValue, TheFirstRunOfDigits) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> value;
    } const cases[] = {
        {"abc123def456", 123},
        {"-42", 42},
        {"1.5", 1},
        {"1,5", 1},
        {"007", 7},
        {"0", 0},
        {"", std::nullopt},
        {"no digits", std::nullopt},
        {"\xC3\xA9\xD9\xA3 7", 7}, // an Arabic-Indic digit is no ASCII digit
        {"9223372036854775807", 9223372036854775807},
        {"x9223372036854775807y1", 9223372036854775807},
        {"9223372036854775808", std::nullopt},
        {"92233720368547758070", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"000000000000000000001", 1},
        {std::string("1\0"
                     "2",
                     3),
         1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Numeric(c.text), c.value) << c.text;
}

TEST(NumericValueVocabulary, IsRegistered) {
    ExpectProperties(
        {{"string", "numeric value", "numeric values", "", "integer", &DependsOnlyOnParameters}});
}

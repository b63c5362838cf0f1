// Tests of the lenient and strict PointersToUint32 readers.
#include "foundation/text/numerals/PointersToUint32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Pins down how two readers of decimal text differ. The two-argument reader skips spaces and
// answers 0 for whatever it rejects, so its result alone cannot tell "0" from bad input; the
// three-argument one reports success separately and refuses spaces. Both take a half-open byte
// range that points into the string, which must stay alive and unchanged during the call.
const std::uint8_t* First(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}
const std::uint8_t* Last(const std::string& text) {
    return First(text) + text.size();
}

struct LenientCase {
    std::string text;
    std::uint32_t expected;
};

TEST(PointersToUint32Test, LenientSkipsSpacesAndGivesZeroForAnythingElse) {
    const std::vector<LenientCase> cases = {
        {"1 2", 12},
        {"  42  ", 42},
        {"4294967295", 4294967295U},
        {"0004294967295", 4294967295U},
        {"4294967296", 0},
        {"99999999999999999999", 0},
        {"12a", 0},
        {"-1", 0},
        {"+1", 0},
        {"1\t2", 0},
        {std::string("1\0"
                     "2",
                     3),
         0},
        {"", 0},
        {"   ", 0},
        {"0", 0},
    };
    for (const LenientCase& c : cases)
        EXPECT_EQ(PointersToUint32(First(c.text), Last(c.text)), c.expected)
            << '"' << c.text << '"';
}

struct StrictCase {
    std::string text;
    bool ok;
    std::uint32_t out; // the value of `out` afterwards; it starts as 777
};

// Empty input is the exception among the failures: it returns false yet sets `out` to 0.
TEST(PointersToUint32Test, StrictReportsSuccessAndLeavesOutAloneOnFailure) {
    const std::vector<StrictCase> cases = {
        {"0042", true, 42},
        {"0", true, 0},
        {"4294967295", true, 4294967295U},
        {"4294967296", false, 777},
        {"42949672950", false, 777},
        {" 1", false, 777},
        {"1 ", false, 777},
        {"1 2", false, 777},
        {"+1", false, 777},
        {"-1", false, 777},
        {"12a", false, 777},
        {"", false, 0},
    };
    for (const StrictCase& c : cases) {
        // No row parses to 777, so finding it afterwards proves that `out` was not written.
        std::uint32_t out = 777;
        EXPECT_EQ(PointersToUint32(First(c.text), Last(c.text), out), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(out, c.out) << '"' << c.text << '"';
    }
}

// A start beyond the end is treated like empty text, so `out` goes from 5 to 0.
TEST(PointersToUint32Test, InvertedRangeIsEmpty) {
    const std::string text = "12";
    std::uint32_t out = 5;
    EXPECT_EQ(PointersToUint32(Last(text), First(text)), 0U);
    EXPECT_FALSE(PointersToUint32(Last(text), First(text), out));
    EXPECT_EQ(out, 0U);
}

} // namespace

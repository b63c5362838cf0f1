// Segmentation of format strings into literals and placeholders.
#include "foundation/text/format/UFormatIterator.h"
#include "foundation/text/format/FormatErrors.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Walks format strings with UFormatIterator and checks where the cuts fall, which segments count
// as variables and when a missing closing brace is reported. Segments flattens a whole walk into
// tagged strings, so one vector comparison covers kind, text and order. The other tests step an
// iterator by hand, because they look at its state between steps.
UStringRef<UTF8> View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

// Each segment as "L:text" or "V:name".
std::vector<std::string> Segments(const std::string& format) {
    std::vector<std::string> out;
    // The end iterator is made over the same string, and the loop stops on equality with it. An
    // empty format is equal at once and gives no segments.
    for (UFormatIterator it(View(format)); !(it == UFormatIterator::End(View(format))); ++it)
        out.push_back((it->IsVariable() ? "V:" : "L:") + EncodingCast<std::string>(it->Text()));
    return out;
}

struct SegmentCase {
    std::string format;
    std::vector<std::string> segments;
};

void PrintTo(const SegmentCase& c, std::ostream* out) {
    *out << '"' << c.format << '"';
}

class UFormatIteratorCases : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(UFormatIteratorCases, SplitsIntoSegments) {
    EXPECT_EQ(Segments(GetParam().format), GetParam().segments);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, UFormatIteratorCases,
    ::testing::Values(SegmentCase{"", {}}, SegmentCase{"plain", {"L:plain"}},
                      SegmentCase{"{date} {time} {time_zone}",
                                  {"V:date", "L: ", "V:time", "L: ", "V:time_zone"}},
                      SegmentCase{"{a}{b}", {"V:a", "V:b"}},
                      // A closing brace outside a placeholder is an ordinary byte.
                      SegmentCase{"a}b{c}}", {"L:a}b", "V:c", "L:}"}},
                      // The name runs to the first closing brace and may hold an opening one.
                      SegmentCase{"{{a}x", {"V:{a", "L:x"}}, SegmentCase{"{}", {"V:"}},
                      // Multi-byte characters pass through untouched.
                      SegmentCase{"\xC3\xA9t\xC3\xA9 {n}\xE2\x82\xAC",
                                  {"L:\xC3\xA9t\xC3\xA9 ", "V:n", "L:\xE2\x82\xAC"}}));

TEST(UFormatIterator, UnterminatedPlaceholderThrowsWhenReached) {
    const std::string format = "ab {c";
    UFormatIterator it(View(format));
    EXPECT_EQ(EncodingCast<std::string>(it->Text()), "ab ");
    // Construction stops at the literal "ab "; only the step onto "{c" finds that no brace closes
    // it.
    EXPECT_THROW(++it, BadFormatStringError);
    // Here the unclosed brace is the first segment, so construction itself throws.
    EXPECT_THROW(UFormatIterator(View(std::string("{"))), BadFormatStringError);
}

TEST(UFormatIterator, StaysAtTheEnd) {
    const std::string format = "x";
    UFormatIterator it(View(format));
    ++it;
    EXPECT_TRUE(it.AtEnd());
    // A step at the end changes nothing, and the segment there reads as an empty literal.
    ++it;
    EXPECT_TRUE(it.AtEnd());
    EXPECT_TRUE(it->Text().IsEmpty());
    EXPECT_FALSE(it->IsVariable());
}

} // namespace

// CopiedUString: copying and assigning make independent copies in exact storage; appends of
// views, strings and single units.
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/strings/tests/TextTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds owning UTF-8 strings from std::string, copies, assigns, appends or moves them, and reads
// them back through Text for comparison. Storage is checked apart from content: begin() tells a
// copied block from one that was taken over, and CapacityInUnits tells whether a copy inherited
// spare room.
CopiedUString<UTF8> Make(const std::string& text) {
    return CopiedUString<UTF8>(EncodingCast<UStringRef<UTF8>>(text));
}

} // namespace

TEST(CopiedUString, CopiesAreIndependentAndExactlySized) {
    for (std::size_t length : {10u, 100u}) {
        const std::string text(length, 'c');
        CopiedUString<UTF8> original = Make(text);
        // The append and the erase cancel out in the text, but at 100 units they leave the block
        // larger than the text. A copy that inherited that capacity would fail the check for
        // exactly 100 below.
        original += U8("!");
        original.erase(length);
        if (length > 64) {
            ASSERT_GT(original.CapacityInUnits(), length);
        }

        CopiedUString<UTF8> constructed(original);
        CopiedUString<UTF8> assigned = Make("something else");
        assigned = original;
        for (const CopiedUString<UTF8>* copy : {&constructed, &assigned}) {
            EXPECT_EQ(Text(*copy), text);
            EXPECT_NE(copy->begin(), original.begin());
            EXPECT_EQ(copy->CapacityInUnits(), std::max<std::size_t>(64, length));
        }
        EXPECT_EQ(Text(original), text) << "the source keeps its text";

        constructed += U8("x");
        EXPECT_EQ(Text(original), text);
    }
}

TEST(CopiedUString, AssigningAViewOfItselfWorks) {
    CopiedUString<UTF8> s = Make(std::string(80, 'a') + "tail");
    // The view points into the string's own storage, so units 80 to 83 must be read before that
    // storage is released or overwritten.
    s = UStringRef<UTF8>(s.begin() + 80, s.end());
    EXPECT_EQ(Text(s), "tail");
    const CopiedUString<UTF8>& same = s;
    s = same;
    EXPECT_EQ(Text(s), "tail");
}

TEST(CopiedUString, AppendsViewsStringsAndUnits) {
    CopiedUString<UTF8> s = Make("ab");
    const CopiedUString<UTF8> other = Make("cd");
    s += other;
    s += UTF8::Unit('e');
    s += U8("fg");
    // Position 1 and count 1 pick just the 'h' out of "xhy".
    s.append(U8("xhy"), 1, 1);
    EXPECT_EQ(Text(s), "abcdefgh");
}

TEST(CopiedUString, MovingTakesTheTextOver) {
    CopiedUString<UTF8> source = Make(std::string(100, 'm'));
    const auto* block = source.begin();
    CopiedUString<UTF8> target(std::move(source));
    EXPECT_EQ(target.begin(), block);
    EXPECT_TRUE(source.IsEmpty());
}

TEST(CopiedUString, KeepsCopiesInAContainer) {
    std::vector<CopiedUString<UTF8>> texts;
    // Lengths run from 0 to 195 in steps of 5, crossing 64 units between i = 12 and i = 13.
    // Nothing is reserved, so the growing vector relocates short and long texts alike.
    for (int i = 0; i < 40; ++i)
        texts.push_back(Make(std::string(static_cast<std::size_t>(i) * 5, 'v')));
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(Text(texts[i]), std::string(i * 5, 'v'));
}

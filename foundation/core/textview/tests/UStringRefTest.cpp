// Views: the empty-view rule and the casts between views and standard strings.
#include "foundation/core/textview/UStringRef.h"

#include <gtest/gtest.h>

// Checks that a view's size depends only on its two pointers, be they null, inverted or around a
// NUL byte.
TEST(UStringRef, InvertedAndNullViewsAreEmpty) {
    const UTF8::Unit bytes[] = {'a', 'b'};
    EXPECT_EQ(UStringRef<UTF8>().SizeInUnits(), 0u);
    // The difference end - begin is -2 here; SizeInUnits compares first, so it never becomes a
    // huge size_t.
    EXPECT_EQ(UStringRef<UTF8>(bytes + 2, bytes).SizeInUnits(), 0u);
    EXPECT_TRUE(UStringRef<UTF8>(bytes + 2, bytes).IsEmpty());
    EXPECT_EQ(UStringRef<UTF8>(bytes, bytes + 2).SizeInUnits(), 2u);
}

TEST(UStringRef, LiteralAndCasts) {
    EXPECT_EQ(U8("abc").SizeInUnits(), 3u);
    EXPECT_EQ(EncodingCast<std::string>(U8("abc")), "abc");
    EXPECT_TRUE(EncodingCast<UStringRef<UTF8>>(static_cast<const char*>(nullptr)).IsEmpty());
    // The explicit length keeps the bytes after the NUL; the std::string casts use size(), where
    // strlen would give 1.
    std::string withNul("a\0b", 3);
    EXPECT_EQ(EncodingCast<UStringRef<UTF8>>(withNul).SizeInUnits(), 3u);
    const UStringRef<Local8Bit> local = EncodingCast<UStringRef<Local8Bit>>(withNul);
    EXPECT_EQ(local.SizeInUnits(), 3u);
    EXPECT_EQ(EncodingCast<std::string>(local), withNul);
}

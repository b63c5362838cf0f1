// Tests of the pointer-preserving casts between byte views and 1-byte text views.
#include "foundation/core/bytes/DataCasts.h"

#include <gtest/gtest.h>

namespace {

TEST(DataCastsTest, CastsKeepThePointers) {
    const ConstData bytes("text");
    const auto text = EncodingCast<UStringRef<UTF8>>(bytes);
    EXPECT_EQ(text.begin(), bytes.Start());
    // One unit is one byte in these encodings, so the four bytes give four units.
    EXPECT_EQ(text.SizeInUnits(), 4U);
    const ConstData back = EncodingCast<ConstData>(text);
    EXPECT_EQ(back.Start(), bytes.Start());
    EXPECT_EQ(back.End(), bytes.End());

    const auto local = EncodingCast<UStringRef<Local8Bit>>(bytes);
    // The units of this view have another pointer type, so the address is cast before it is
    // compared.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(local.begin()), bytes.Start());
    EXPECT_EQ(EncodingCast<ConstData>(local), bytes);
}

TEST(DataCastsTest, EmptyViewsStayEmpty) {
    // A default view has no bytes to point to; the cast must accept it in both directions.
    EXPECT_TRUE(EncodingCast<UStringRef<Binary8Bit>>(ConstData()).IsEmpty());
    EXPECT_TRUE(EncodingCast<ConstData>(UStringRef<UTF8>()).IsEmpty());
}

} // namespace

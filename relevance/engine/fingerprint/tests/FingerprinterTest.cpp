// The fingerprint accumulator: content checks, constants and combination.
#include "relevance/engine/fingerprint/Fingerprinter.h"

#include <gtest/gtest.h>

// Checks the accumulator's arithmetic against fixed values, with 0xBA1C7B, the CRC-24 of "abc", as
// the common yardstick. Sums must add up and wrap, and the content bit must appear for bytes but
// not for constants.
TEST(Fingerprinter, AccumulateAddsTheCrc24AndMarksContent) {
    Fingerprinter f;
    f.Accumulate(ConstData("abc"));
    EXPECT_EQ(f.Sum(), 0xBA1C7Bu);
    EXPECT_EQ(f.Bits(), Fingerprinter::contentBit);
    f.Accumulate(ConstData("abc"));
    EXPECT_EQ(f.Sum(), 2u * 0xBA1C7Bu);
}

TEST(Fingerprinter, EmptyContentAddsTheInitialValueAndStillMarksContent) {
    Fingerprinter f;
    f.Accumulate(ConstData());
    EXPECT_EQ(f.Sum(), 0xB704CEu);
    EXPECT_EQ(f.Bits(), Fingerprinter::contentBit);
}

TEST(Fingerprinter, SumWrapsModulo2To32) {
    Fingerprinter f;
    // 400 times 12,196,987 is 4,878,794,800, which passes 2^32 once and leaves 583,827,504.
    for (int i = 0; i < 400; ++i)
        f.Accumulate(ConstData("abc"));
    EXPECT_EQ(f.Sum(), static_cast<std::uint32_t>(400ull * 0xBA1C7Bu));

    Fingerprinter constants;
    constants.AccumulateConstant(3);
    constants.AccumulateConstant(4);
    EXPECT_EQ(constants.Sum(), 3u * 17u + 4u);
    EXPECT_EQ(constants.Bits(), 0u);
    for (int i = 0; i < 20; ++i)
        constants.AccumulateConstant(255);
    // 55 is 3 * 17 + 4, the sum reached above; the repeated multiplication passes 2^32 at the
    // seventh step.
    std::uint32_t expected = 55;
    for (int i = 0; i < 20; ++i)
        expected = expected * 17u + 255u;
    EXPECT_EQ(constants.Sum(), expected);
}

TEST(Fingerprinter, CombineAddsSumsAndUnitesBits) {
    Fingerprinter a, b;
    a.Accumulate(ConstData("abc"));
    b.AccumulateConstant(9);
    // Combining adds the other sum as it stands, without the factor 17 of AccumulateConstant, so
    // the order of combining does not matter.
    a.Combine(b);
    EXPECT_EQ(a.Sum(), 0xBA1C7Bu + 9u);
    EXPECT_EQ(a.Bits(), Fingerprinter::contentBit);
    a.Reset();
    EXPECT_EQ(a.Sum(), 0u);
    EXPECT_EQ(a.Bits(), 0u);
}

TEST(Fingerprinter, ByteRangeAccumulatesTheBytesBetweenTheAddresses) {
    const char text[] = "xabcx";
    Fingerprinter f;
    // The end address is exclusive: offsets 1 to 3 are taken, and the "x" on either side stays
    // out.
    Fingerprint_Byte_Range(&f, text + 1, text + 4);
    EXPECT_EQ(f.Sum(), 0xBA1C7Bu);
}

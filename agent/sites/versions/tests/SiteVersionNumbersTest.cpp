// Tests of the decimal conversions, Uint64Maker, SameVersions and the many-part version checksum.
#include "agent/sites/versions/SiteVersionNumbers.h"

#include "foundation/text/versions/ManyVersion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ConstData Bytes(const std::string& text) {
    return ConstData(std::string_view(text));
}

TEST(ConstDataToUint64Test, LenientFormSkipsSpacesAndGivesZeroOnAnythingElse) {
    struct Case {
        std::string text;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"1 2 3", 123},
        {"12a", 0},
        {"", 0},
        {"  ", 0},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", 0},
        {"1\t2", 0},
        {"007", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstDataToUint64(Bytes(c.text)), c.expected) << c.text;
}

TEST(ConstDataToUint64Test, StrictFormRefusesSpacesAndOverflowLeavingTheOutputAlone) {
    std::uint64_t out = 99;
    EXPECT_FALSE(ConstDataToUint64(Bytes("1 2"), out));
    EXPECT_EQ(out, 99u);
    EXPECT_FALSE(ConstDataToUint64(Bytes("18446744073709551616"), out));
    EXPECT_EQ(out, 99u);
    EXPECT_TRUE(ConstDataToUint64(Bytes("18446744073709551615"), out));
    EXPECT_EQ(out, 18446744073709551615ull);
    EXPECT_FALSE(ConstDataToUint64(Bytes(""), out));
    EXPECT_EQ(out, 0u);
}

std::uint64_t Feed(const std::vector<std::string>& pieces, std::uint64_t initial) {
    std::uint64_t target = initial;
    Uint64Maker maker;
    DataReceiver& receiver = maker(target);
    receiver.Start();
    for (const std::string& piece : pieces)
        receiver.Receive(Bytes(piece));
    receiver.ReceiveEnd();
    return target;
}

TEST(Uint64MakerTest, StoresOnlyAWholeValidValue) {
    EXPECT_EQ(Feed({"  42", "7 "}, 5), 427u);
    EXPECT_EQ(Feed({"4", "x", "2"}, 5), 5u);
    EXPECT_EQ(Feed({" \t "}, 5), 5u);
    EXPECT_EQ(Feed({"1844674407370955161", "6"}, 5), 5u);
    EXPECT_EQ(Feed({"4\t2"}, 5), 42u);
}

TEST(Uint64MakerTest, AStartForgetsTheLastStreamAndNoTargetDropsTheValue) {
    std::uint64_t target = 1;
    Uint64Maker maker;
    maker(target);
    StartReceiveAndEnd(maker, ConstData("x"));
    StartReceiveAndEnd(maker, ConstData("8"));
    EXPECT_EQ(target, 8u);
    maker();
    StartReceiveAndEnd(maker, ConstData("9"));
    EXPECT_EQ(target, 8u);
}

TEST(SameVersionsTest, PlainVersionsCountOnlyWhenBothManyPartVersionsAreEmpty) {
    const ManyVersion empty;
    const ManyVersion a = ManyVersion{1, 2};
    const ManyVersion b = ManyVersion{1, 2};
    const ManyVersion c = ManyVersion{1, 3};
    EXPECT_TRUE(SameVersions(7, empty, 7, empty));
    EXPECT_FALSE(SameVersions(7, empty, 8, empty));
    EXPECT_TRUE(SameVersions(7, a, 8, b));
    EXPECT_FALSE(SameVersions(7, a, 7, c));
    EXPECT_FALSE(SameVersions(7, empty, 7, a));
}

TEST(ManyVersionCRCTest, TrailingZerosDoNotCount) {
    // CRC-32/BZIP2 of the bytes 01 00 00 00.
    EXPECT_EQ(CRC(ManyVersion{1}), 0xE496B833u);
    EXPECT_EQ(CRC(ManyVersion{1, 0, 0}), 0xE496B833u);
    EXPECT_EQ(CRC(ManyVersion{5, 2, 0, 0}), CRC(ManyVersion{5, 2}));
    EXPECT_NE(CRC(ManyVersion{1}), CRC(ManyVersion{2}));
    EXPECT_EQ(CRC(ManyVersion()), 0u);
    EXPECT_EQ(CRC(ManyVersion{0, 0}), 0u);
}

} // namespace

// Tests of reading versions from text, whole and streamed in pieces of every size, and of
// writing them back.
#include "foundation/text/versions/ManyVersionText.h"

#include "foundation/text/versions/ManyVersionMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Parts = std::vector<std::uint32_t>;

// The parts up to the last non-zero one.
Parts Meaningful(ConstManyVersionRef version) {
    const ConstManyVersionRef trimmed = WithoutTrailingZeroes(version);
    return Parts(trimmed.begin(), trimmed.end());
}

// `text` streamed into a fresh version in pieces of `pieceSize` bytes.
ManyVersion ReadInPieces(const std::string& text, std::size_t pieceSize) {
    ManyVersion version;
    ManyVersionMaker maker;
    DataReceiver& receiver = maker(version);
    receiver.Start();
    for (std::size_t at = 0; at < text.size(); at += pieceSize)
        receiver.Receive(ConstData(text.data() + at, std::min(pieceSize, text.size() - at)));
    receiver.ReceiveEnd();
    return version;
}

struct ReadCase {
    std::string text;
    Parts expected;
};

TEST(ManyVersionTextTest, ReadsTextWholeAndInPieces) {
    const std::vector<ReadCase> cases = {
        {"1,2,3", {1, 2, 3}},
        {" 1 , 2 ,\t3\r\n", {1, 2, 3}},
        {"1,,2", {1, 2}},
        {"1 2", {1, 2}},
        {",, ,1", {1}},
        {"1,2,", {1, 2}},
        {"0,0,5", {0, 0, 5}},
        {"007,010", {7, 10}},
        {"1.2.3", {1}},
        {"1,2 x 3", {1, 2}},
        {"1,2,\xff"
         "3",
         {1, 2}},
        {"x7", {}},
        {"abc", {}},
        {"", {}},
        {" , ", {}},
        {"4294967295", {4294967295U}},
        {"4294967296", {4294967295U}},
        {"18446744073709551615", {4294967295U}},
        {"99999999999999999999999,1", {4294967295U, 1}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE('"' + c.text + '"');
        EXPECT_EQ(Meaningful(TextToManyVersion(ConstData(c.text))), c.expected);
        for (std::size_t pieceSize : {1, 2, 3, 7})
            EXPECT_EQ(Meaningful(ReadInPieces(c.text, pieceSize)), c.expected) << pieceSize;
    }
}

TEST(ManyVersionTextTest, KeepsTheFirst128Parts) {
    std::string text;
    for (int i = 1; i <= 130; ++i)
        text += std::to_string(i) + ",";
    Parts expected;
    for (std::uint32_t i = 1; i <= 128; ++i)
        expected.push_back(i);
    EXPECT_EQ(Meaningful(TextToManyVersion(ConstData(text))), expected);
    EXPECT_EQ(Meaningful(ReadInPieces(text, 1)), expected);
}

TEST(ManyVersionTextTest, MakerZeroesThePartsItDidNotReach) {
    ManyVersion target;
    std::fill(target.begin(), target.end(), 9U);
    ManyVersionMaker maker;
    StartReceiveAndEnd(maker(target), ConstData("1,2"));
    EXPECT_EQ(Meaningful(target), (Parts{1, 2}));
    EXPECT_TRUE(std::all_of(target.begin() + 2, target.end(), [](auto part) { return part == 0; }));
}

TEST(ManyVersionTextTest, EachStreamWritesTheTargetAfresh) {
    ManyVersion target;
    ManyVersionMaker maker;
    DataReceiver& receiver = maker(target);
    StartReceiveAndEnd(receiver, ConstData("1,2,3"));
    StartReceiveAndEnd(receiver, ConstData("4"));
    EXPECT_EQ(Meaningful(target), (Parts{4}));
}

TEST(ManyVersionTextTest, WritesTextWithoutTrailingZeroes) {
    EXPECT_EQ(MakeString(ManyVersionToText(ManyVersion{1, 0, 2, 0, 0})), "1,0,2");
    EXPECT_EQ(MakeString(ManyVersionToText(ManyVersion{0, 5})), "0,5");
    EXPECT_EQ(MakeString(ManyVersionToText(ManyVersion{})), "");
    EXPECT_EQ(MakeString(ManyVersionToText(ManyVersion{0, 0})), "");
    EXPECT_EQ(MakeString(ManyVersionToText(ConstManyVersionRef())), "");
}

TEST(ManyVersionTextTest, LargestVersionFillsTheTextAndReadsBack) {
    ManyVersion largest;
    std::fill(largest.begin(), largest.end(), 4294967295U);
    const auto text = ManyVersionToText(largest);
    EXPECT_EQ(text.Length(), 1407U);
    EXPECT_TRUE(TextToManyVersion(text) == largest);
}

TEST(ManyVersionTextTest, ViewTooLongForTheTextThrows) {
    ManyVersionOfSize<129> tooLong;
    std::fill(tooLong.begin(), tooLong.end(), 4294967295U);
    EXPECT_THROW(ManyVersionToText(tooLong), ConstDataCapacityExceeded);
}

TEST(ManyVersionTextTest, RoundTrip) {
    for (const std::string text : {"1", "12,0,7", "0,0,0,1", "4294967295,0,4294967295"})
        EXPECT_EQ(MakeString(ManyVersionToText(TextToManyVersion(ConstData(text)))), text);
}

} // namespace

// The bufferer passes bytes on in full buffers, in order, and the rest at the end.
#include "foundation/formats/reportseq/DataBufferer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the size of each piece as well as the joined text, so a test can tell how the bytes were
// cut and not just that they arrived.
class Recorder : public DataReceiver {
public:
    void Start() override { calls.push_back("start"); }
    void Receive(ConstData bytes) override {
        pieces.push_back(bytes.Size());
        text.append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
    }
    void ReceiveEnd() override { calls.push_back("end"); }
    using DataReceiver::Receive;

    std::vector<std::string> calls;
    std::vector<std::uint32_t> pieces;
    std::string text;
};

TEST(DataBufferer, PassesFullBuffersAndTheRestAtTheEnd) {
    Recorder target;
    DataBufferer<8> bufferer(target);
    bufferer.Start();
    std::string expected;
    for (int i = 0; i < 7; ++i) {
        const std::string piece = std::to_string(i) + "ab";
        // The bytes are copied into the buffer, so the piece may go out of scope before they are
        // passed on.
        bufferer << ConstData(piece);
        expected += piece;
    }
    bufferer << ConstData(std::string(20, 'z'));
    expected += std::string(20, 'z');
    EXPECT_EQ(target.calls, std::vector<std::string>{"start"});
    bufferer.ReceiveEnd();
    EXPECT_EQ(target.text, expected);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"start", "end"}));
    // Seven pieces of 3 bytes and one of 20 make 41, which is five full buffers and one byte sent
    // by ReceiveEnd.
    EXPECT_EQ(target.pieces, (std::vector<std::uint32_t>{8, 8, 8, 8, 8, 1}));
}

TEST(DataBufferer, AnEmptyStreamPassesNoBytes) {
    Recorder target;
    DataBufferer<512> bufferer(target);
    bufferer.Start();
    bufferer.ReceiveEnd();
    // Flush skips an empty buffer, so the target sees start and end but no Receive of zero bytes.
    EXPECT_TRUE(target.pieces.empty());
    EXPECT_EQ(target.calls, (std::vector<std::string>{"start", "end"}));
}

TEST(DataBufferer, TenBytesThroughFourGiveFourFourAndTheLastTwoAtTheEnd) {
    Recorder target;
    DataBufferer<4> bufferer;
    // Made without a target, the bufferer has to be bound before Start, which would otherwise
    // throw StreamTargetNotSet.
    bufferer(target).Start();
    bufferer.Receive(ConstData(std::string("0123456789")));
    EXPECT_EQ(target.pieces, (std::vector<std::uint32_t>{4, 4}));
    bufferer.ReceiveEnd();
    EXPECT_EQ(target.pieces, (std::vector<std::uint32_t>{4, 4, 2}));
    EXPECT_EQ(target.text, "0123456789");
}

TEST(DataBufferer, DataThatExactlyFillsTheBufferWaitsForTheNextReceiveOrTheEnd) {
    Recorder target;
    DataBufferer<4> bufferer;
    bufferer(target).Start();
    bufferer.Receive(ConstData(std::string("abcd")));
    EXPECT_TRUE(target.pieces.empty());
    // An empty Receive does not push the full buffer on: 0 bytes are not more than the 0 that are
    // free.
    bufferer.Receive(ConstData(std::string("")));
    EXPECT_TRUE(target.pieces.empty());
    bufferer.ReceiveEnd();
    EXPECT_EQ(target.pieces, std::vector<std::uint32_t>{4});

    Recorder second;
    bufferer(second).Start();
    bufferer.Receive(ConstData(std::string("ab")));
    bufferer.Receive(ConstData(std::string("cd")));
    EXPECT_TRUE(second.pieces.empty());
    // One byte more than the free room of 0 sends the four waiting bytes, then e is stored alone.
    bufferer.Receive(ConstData(std::string("e")));
    EXPECT_EQ(second.pieces, std::vector<std::uint32_t>{4});
    bufferer.ReceiveEnd();
    EXPECT_EQ(second.pieces, (std::vector<std::uint32_t>{4, 1}));
    EXPECT_EQ(second.text, "abcde");
}

TEST(DataBufferer, BindingANewTargetEmptiesTheBuffer) {
    Recorder first;
    Recorder second;
    DataBufferer<8> bufferer;
    bufferer(first).Start();
    bufferer.Receive(ConstData(std::string("old")));
    // The three bytes of "old" were still waiting; binding resets the fill count, so neither
    // target receives them.
    bufferer(second).Start();
    bufferer.Receive(ConstData(std::string("new")));
    bufferer.ReceiveEnd();
    EXPECT_TRUE(first.pieces.empty());
    EXPECT_EQ(second.text, "new");
}

} // namespace

// The bufferer passes bytes on in full buffers, in order, and the rest at the end.
#include "foundation/formats/reportseq/DataBufferer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
        bufferer << ConstData(piece);
        expected += piece;
    }
    bufferer << ConstData(std::string(20, 'z'));
    expected += std::string(20, 'z');
    EXPECT_EQ(target.calls, std::vector<std::string>{"start"});
    bufferer.ReceiveEnd();
    EXPECT_EQ(target.text, expected);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"start", "end"}));
    EXPECT_EQ(target.pieces, (std::vector<std::uint32_t>{8, 8, 8, 8, 8, 1}));
}

TEST(DataBufferer, AnEmptyStreamPassesNoBytes) {
    Recorder target;
    DataBufferer<512> bufferer(target);
    bufferer.Start();
    bufferer.ReceiveEnd();
    EXPECT_TRUE(target.pieces.empty());
    EXPECT_EQ(target.calls, (std::vector<std::string>{"start", "end"}));
}

} // namespace

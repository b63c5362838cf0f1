// Recording branch decisions into a path word, reading them back, and matching a replay.
#include "relevance/engine/fingerprint/EvaluationPathReader.h"
#include "relevance/engine/fingerprint/EvaluationPathWriter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// A path word holding a marker followed by `bits`.
std::uint32_t Recorded(const std::vector<bool>& bits) {
    std::uint32_t word = 0;
    EvaluationPathWriter writer(word);
    // The marker preserves leading false decisions: without it {false, true} and {true} would both
    // leave the word 1, while with it they leave 5 and 3.
    writer.Write(true);
    for (bool bit : bits)
        writer.Write(bit);
    return word;
}

} // namespace

TEST(EvaluationPathWriter, CountStartsAtTheSignificantBitsOfTheWord) {
    // The count is 32 less the leading zeros: 5 is 0b101 with 29 of them, which gives 3, and a
    // word with its top bit set is already full.
    std::uint32_t zero = 0, five = 5, top = 0x80000000u;
    EXPECT_EQ(EvaluationPathWriter(zero).Count(), 0u);
    EXPECT_EQ(EvaluationPathWriter(five).Count(), 3u);
    EXPECT_EQ(EvaluationPathWriter(top).Count(), 32u);
}

TEST(EvaluationPathWriter, WritesIntoTheCallersWordAndFlagsOverflowPast32) {
    std::uint32_t word = 0;
    EvaluationPathWriter writer(word);
    writer.Write(true);
    writer.Write(false);
    writer.Write(true);
    EXPECT_EQ(word, 0b101u);
    // Three bits are in the word already, so 29 more fill it exactly and bring the marker to bit
    // 31.
    for (int i = 0; i < 29; ++i)
        writer.Write(false);
    EXPECT_EQ(writer.Count(), 32u);
    EXPECT_TRUE(writer.IsComplete());
    // This bit pushes the marker out of the top of the word; from here on only the count tells
    // that something was lost.
    writer.Write(true);
    EXPECT_EQ(writer.Count(), 33u);
    EXPECT_FALSE(writer.IsComplete());
}

TEST(EvaluationPathReader, ReadsOldestBitFirstStartingAtTheMarker) {
    // The word is 0b10110 with 27 leading zeros, so the reader starts from 0xB0000000.
    EvaluationPathReader reader(Recorded({false, true, true, false}));
    EXPECT_TRUE(reader.Read()); // marker
    EXPECT_FALSE(reader.Read());
    EXPECT_TRUE(reader.Read());
    EXPECT_TRUE(reader.Read());
    EXPECT_FALSE(reader.Read());
    // A read past the end looks the same as a recorded false, so the reader itself cannot report
    // that the record has run out.
    EXPECT_FALSE(reader.Read()); // used up
}

// Both lists hold decisions only; the test adds the marker to each side.
struct MatchCase {
    std::vector<bool> recorded;
    std::vector<bool> replayed;
    bool matches;
};

// Google Test finds this overload by argument-dependent lookup and uses it to describe the
// parameter in its output.
void PrintTo(const MatchCase& c, std::ostream* out) {
    *out << c.recorded.size() << " recorded, " << c.replayed.size() << " replayed";
}

class MatchPathTest : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchPathTest, ComparesTheReplayWithTheRecord) {
    const MatchCase& c = GetParam();
    EvaluationPathReader recorded(Recorded(c.recorded));
    // MatchPath skips the writer's marker but not the reader's, so leaving it in place would
    // compare every decision with the one before it.
    recorded.Read(); // the caller consumes the marker of its record
    std::uint32_t word = 0;
    EvaluationPathWriter writer(word);
    // MatchPath drops the writer's first bit unseen, so without a marker the first decision would
    // go unchecked.
    writer.Write(true);
    for (bool bit : c.replayed)
        writer.Write(bit);
    if (c.matches)
        EXPECT_NO_THROW(MatchPath(writer, recorded));
    else
        EXPECT_THROW(MatchPath(writer, recorded), EvaluationPathsDontMatch);
}

// The last case throws on its count of 33 before any bit is compared. The shorter replay passes
// because the loop is bounded by the writer's count, leaving the rest of the record unread.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchPathTest,
    testing::Values(MatchCase{{}, {}, true}, MatchCase{{true, false}, {true, false}, true},
                    MatchCase{{true, false}, {true, true}, false},
                    MatchCase{{false}, {true}, false},
                    // a replay may cover just the first part of the record
                    MatchCase{{true, false, true}, {true}, true},
                    // 31 decisions plus the marker still fit
                    MatchCase{std::vector<bool>(31, true), std::vector<bool>(31, true), true},
                    // 32 decisions plus the marker make the record incomplete
                    MatchCase{std::vector<bool>(31, true), std::vector<bool>(32, true), false}));

// One reader serves all three steps: each writer counts two bits, so each call takes exactly one
// decision from the record and leaves the reader at the next.
TEST(MatchPath, SuccessiveStepsConsumeTheRecordInOrder) {
    EvaluationPathReader recorded(Recorded({true, false, false}));
    recorded.Read();
    for (bool bit : {true, false, false}) {
        // A fresh word for each step keeps the count at 2; continuing the old word would compare
        // earlier decisions again, against later bits of the record.
        std::uint32_t word = 0;
        EvaluationPathWriter step(word);
        step.Write(true);
        step.Write(bit);
        EXPECT_NO_THROW(MatchPath(step, recorded));
    }
}

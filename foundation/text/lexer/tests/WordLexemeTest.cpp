// WordLexeme: words straight from the chunk, words collected through the buffer and its filter,
// and the overflow rule of the 4-byte buffer.
#include "foundation/text/lexer/WordLexeme.h"

#include "foundation/text/lexer/tests/TokenRecorder.h"

#include <gtest/gtest.h>

namespace {

const LexerSetup filtered{WordKind::filtered, NumeralKind::integer};
const LexerSetup straight{WordKind::straight, NumeralKind::integer};

} // namespace

// With a 4-byte buffer and a filter, three letters are a word and four an overflow, whatever
// the chunking.
TEST(WordLexeme, FilteredWordOfTheBufferSizeOverflows) {
    for (const auto& pieces : std::vector<std::vector<std::string>>{
             {"abc abcd"}, {"a", "bc a", "bcd"}, Chunks("abc abcd", 1)}) {
        EXPECT_EQ(LexPieces(filtered, pieces),
                  (Tokens{"reset", "word 0-3 abc", "word-overflow 4-8", "end 8"}));
    }
}

TEST(WordLexeme, FilterAppliesToEveryByteOfTheWord) {
    EXPECT_EQ(LexWhole(filtered, "AbC+"),
              (Tokens{"reset", "word 0-3 abc", "char 3-4 2b", "end 4"}));
    EXPECT_EQ(LexPieces(filtered, {"A", "B"}), (Tokens{"reset", "word 0-2 ab", "end 2"}));
}

TEST(WordLexeme, WordInsideOneChunkIsHandedOverWithoutCopying) {
    TokenRecorder recorder;
    TestLexer lexer(recorder, straight);
    const std::string text = "x abcdefghij y";
    StartReceiveAndEnd(lexer, ConstData(text));
    EXPECT_EQ(recorder.tokens,
              (Tokens{"reset", "word 0-1 x", "word 2-12 abcdefghij", "word 13-14 y", "end 14"}));
    // The last word ended the chunk, so it went through the buffer; the one before did not.
    recorder.tokens.clear();
    StartReceiveAndEnd(lexer, ConstData(text.data(), 13));
    ASSERT_EQ(recorder.tokens.at(2), "word 2-12 abcdefghij");
    EXPECT_EQ(recorder.lastWord.Start(), reinterpret_cast<const std::uint8_t*>(text.data()) + 2);
}

// A word that began in the buffer stays in the buffer even when its rest lies in one chunk.
TEST(WordLexeme, WordStartedInTheBufferIsFinishedThere) {
    EXPECT_EQ(LexPieces(straight, {"a", "b c"}),
              (Tokens{"reset", "word 0-2 ab", "word 3-4 c", "end 4"}));
    EXPECT_EQ(LexPieces(straight, {"a", "bcdef c"}),
              (Tokens{"reset", "word-overflow 0-6", "word 7-8 c", "end 8"}));
    EXPECT_EQ(LexPieces(straight, {"abc", " "}), (Tokens{"reset", "word 0-3 abc", "end 4"}));
}

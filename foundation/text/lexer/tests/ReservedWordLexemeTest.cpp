// ReservedWordLexeme: table lookup of each word, case ignored through the lower-casing filter.
#include "foundation/text/lexer/ReservedWordLexeme.h"

#include "foundation/text/lexer/tests/TokenRecorder.h"

#include <gtest/gtest.h>

TEST(ReservedWordLexeme, SortsWordsIntoReservedOrdinaryAndOverflowing) {
    const LexerSetup setup{WordKind::reserved, NumeralKind::integer};
    const std::string text = "Day DAYS and week weekly da";
    const Tokens expected{"reset",
                          "reserved 0-3 2",
                          "reserved 4-8 3",
                          "reserved 9-12 1",
                          "ordinary 13-17 week",
                          "word-overflow 18-24",
                          "ordinary 25-27 da",
                          "end 27"};
    EXPECT_EQ(LexWhole(setup, text), expected);
    EXPECT_EQ(LexBytewise(setup, text), expected);
}

TEST(ReservedWordLexeme, UnfilteredLookupIsCaseSensitive) {
    class Plain : public Lexer {
    public:
        explicit Plain(TokenRecorder& recorder)
            : Lexer(recorder), words(Ascii::Alphabetic(), Data(buffer, sizeof buffer), recorder,
                                     TestReservedWords()),
              others(recorder) {}

    protected:
        Lexeme& ChooseLexeme(std::uint8_t byte) override {
            if (Ascii::Alphabetic().Contains(byte)) return words;
            return others;
        }

    private:
        std::uint8_t buffer[8];
        ReservedWordLexeme<int> words;
        CharacterLexeme others;
    };
    TokenRecorder recorder;
    Plain lexer(recorder);
    StartReceiveAndEnd(lexer, ConstData("or,OR"));
    EXPECT_EQ(recorder.tokens,
              (Tokens{"reset", "reserved 0-2 4", "char 2-3 2c", "ordinary 3-5 OR", "end 5"}));
}

// StagedLexeme: a dotted number ("1.22.3") read as numeral and point stages, whatever the
// chunking, with the stage of the end of the stream ended properly.
#include "foundation/text/lexer/StagedLexeme.h"

#include "foundation/text/lexer/LexerExceptions.h"
#include "foundation/text/lexer/tests/TokenRecorder.h"

#include <gtest/gtest.h>

namespace {

// Digits go to a numeral stage and '.' to a character stage; anything else ends the token.
// `brokenOn` names a byte for which it wrongly returns a stage that cannot read it.
class DottedNumberLexeme : public StagedLexeme {
public:
    DottedNumberLexeme(TokenRecorder& recorder, std::uint8_t brokenOn)
        : recorder(recorder), brokenOn(brokenOn), numeral(recorder), point(recorder) {}

protected:
    Lexeme* NextLexeme(TokenRange soFar, std::uint8_t nextByte) override {
        recorder.tokens.push_back("next " + Text(soFar));
        if (nextByte == brokenOn) return &numeral;
        if (nextByte >= '0' && nextByte <= '9') return &numeral;
        if (nextByte == '.') return &point;
        return nullptr;
    }

private:
    TokenRecorder& recorder;
    std::uint8_t brokenOn;
    NumeralLexeme numeral;
    CharacterLexeme point;
};

class DottedLexer : public Lexer {
public:
    explicit DottedLexer(TokenRecorder& recorder, std::uint8_t brokenOn = 0)
        : Lexer(recorder), dotted(recorder, brokenOn), blanks(Ascii::WhiteSpace()),
          others(recorder) {}

protected:
    Lexeme& ChooseLexeme(std::uint8_t byte) override {
        if (Ascii::Numeric().Contains(byte)) return dotted;
        if (Ascii::WhiteSpace().Contains(byte)) return blanks;
        return others;
    }

private:
    DottedNumberLexeme dotted;
    IgnoredTextLexeme blanks;
    CharacterLexeme others;
};

Tokens Lex(const std::vector<std::string>& pieces) {
    TokenRecorder recorder;
    DottedLexer lexer(recorder);
    lexer.Start();
    for (const std::string& piece : pieces)
        lexer.Receive(ConstData(piece));
    lexer.ReceiveEnd();
    return recorder.tokens;
}

} // namespace

TEST(StagedLexeme, RunsItsStagesInAnyChunking) {
    const std::string text = "1.22.3 x";
    const Tokens expected{"reset",     "next 0-0",   "num 0-1 1",   "next 0-1",    "char 1-2 2e",
                          "next 0-2",  "num 2-4 22", "next 0-4",    "char 4-5 2e", "next 0-5",
                          "num 5-6 3", "next 0-6",   "char 7-8 78", "end 8"};
    EXPECT_EQ(Lex({text}), expected);
    EXPECT_EQ(Lex(Chunks(text, 1)), expected);
    EXPECT_EQ(Lex(Chunks(text, 3)), expected);
}

TEST(StagedLexeme, StreamEndingInsideAStageEndsThatStage) {
    const Tokens expected{"reset",       "next 0-0", "num 0-1 1",  "next 0-1",
                          "char 1-2 2e", "next 0-2", "num 2-4 45", "end 4"};
    EXPECT_EQ(Lex({"1.45"}), expected);
    EXPECT_EQ(Lex({"1.", "4", "5"}), expected);
}

TEST(StagedLexeme, StageThatConsumesNothingIsReportedInsteadOfLooping) {
    TokenRecorder recorder;
    DottedLexer lexer(recorder, 'z');
    lexer.Start();
    EXPECT_THROW(lexer.Receive(ConstData("1z")), LexemeConsumedNothing);
}

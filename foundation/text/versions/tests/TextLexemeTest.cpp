// Tests of TextLexeme: runs passed on piece by piece across chunks, with their ranges, and the
// end of a run reported inside a chunk and at the end of the stream.
#include "foundation/text/versions/TextLexeme.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/lexer/IgnoredTextLexeme.h"
#include "foundation/text/lexer/Lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every report as one line of text.
class Recorder : public TextLexemeAcceptor, public EndLexemeAcceptor {
public:
    void AcceptText(TokenRange range, ConstData text) override {
        events.push_back("text " + Span(range) + " '" + MakeString(text) + "'");
    }
    void AcceptEndOfText(TokenRange range) override {
        events.push_back("end-of-text " + Span(range));
    }
    void AcceptEnd(TokenPosition length) override {
        events.push_back("end " + std::to_string(length));
    }
    void Reset() override {}

    std::vector<std::string> events;

private:
    static std::string Span(TokenRange range) {
        return std::to_string(range.first) + ".." + std::to_string(range.second);
    }
};

// Letters are text; everything else is skipped.
class LetterLexer : public Lexer {
public:
    explicit LetterLexer(Recorder& recorder)
        : Lexer(recorder), letters(Ascii::Alphabetic(), recorder), others(~Ascii::Alphabetic()) {}

protected:
    Lexeme& ChooseLexeme(std::uint8_t byte) override {
        if (Ascii::Alphabetic().Contains(byte)) return letters;
        return others;
    }

private:
    TextLexeme letters;
    IgnoredTextLexeme others;
};

std::vector<std::string> Lex(const std::vector<std::string>& chunks) {
    Recorder recorder;
    LetterLexer lexer(recorder);
    lexer.Start();
    for (const std::string& chunk : chunks)
        lexer.Receive(ConstData(chunk));
    lexer.ReceiveEnd();
    return recorder.events;
}

TEST(TextLexemeTest, RunInsideOneChunk) {
    EXPECT_EQ(Lex({"ab cd"}), (std::vector<std::string>{
                                  "text 0..2 'ab'",
                                  "end-of-text 0..2",
                                  "text 3..5 'cd'",
                                  "end-of-text 3..5",
                                  "end 5",
                              }));
}

TEST(TextLexemeTest, RunAcrossChunksArrivesPieceByPiece) {
    // The run "abc" is cut after 'a'; the piece of the second chunk ends at the blank, and the
    // run "d" is still open when the stream ends.
    EXPECT_EQ(Lex({"a", "", "bc d"}), (std::vector<std::string>{
                                          "text 0..1 'a'",
                                          "text 1..3 'bc'",
                                          "end-of-text 0..3",
                                          "text 4..5 'd'",
                                          "end-of-text 4..5",
                                          "end 5",
                                      }));
}

TEST(TextLexemeTest, ChunkStartingOutsideTheSetEndsTheRunWithAnEmptyPiece) {
    EXPECT_EQ(Lex({"ab", " "}), (std::vector<std::string>{
                                    "text 0..2 'ab'",
                                    "text 2..2 ''",
                                    "end-of-text 0..2",
                                    "end 3",
                                }));
}

} // namespace

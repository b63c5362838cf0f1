// The chunk loop of Lexer: lexeme choice by first byte, positions, tokens that straddle chunk
// boundaries, the end of the stream, bad bytes and the failures of the driver itself.
#include "foundation/text/lexer/Lexer.h"

#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/text/lexer/LexerExceptions.h"
#include "foundation/text/lexer/tests/TokenRecorder.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/mman.h>

namespace {

const LexerSetup filtered{WordKind::filtered, NumeralKind::integer};
const LexerSetup straight{WordKind::straight, NumeralKind::integer};

// Every way of cutting `text` into chunks of one size, and into two pieces at every point.
std::vector<std::vector<std::string>> Cuttings(const std::string& text) {
    std::vector<std::vector<std::string>> cuttings;
    for (std::size_t size = 1; size <= text.size(); ++size)
        cuttings.push_back(Chunks(text, size));
    for (std::size_t at = 0; at <= text.size(); ++at)
        cuttings.push_back({text.substr(0, at), text.substr(at)});
    return cuttings;
}

void ExpectSameTokensWhateverTheCutting(LexerSetup setup, const std::string& text) {
    const Tokens whole = LexWhole(setup, text);
    for (const auto& pieces : Cuttings(text)) {
        std::string shown;
        for (const std::string& piece : pieces)
            shown += "[" + piece + "]";
        EXPECT_EQ(LexPieces(setup, pieces), whole) << shown;
    }
}

} // namespace

TEST(Lexer, EmptyStreamGivesOnlyTheEnd) {
    EXPECT_EQ(LexPieces(filtered, {}), (Tokens{"reset", "end 0"}));
}

TEST(Lexer, EmptyChunksChangeNothing) {
    EXPECT_EQ(LexPieces(filtered, {"", "1", "", "", "2", ""}),
              (Tokens{"reset", "num 0-2 12", "end 2"}));
}

TEST(Lexer, ChoosesTheLexemeByTheFirstByteOfEachToken) {
    EXPECT_EQ(LexWhole(filtered, "ab 12+\tC9,\n"),
              (Tokens{"reset", "word 0-2 ab", "num 3-5 12", "char 5-6 2b", "word 7-8 c",
                      "num 8-9 9", "char 9-10 2c", "end 11"}));
}

TEST(Lexer, OpenTokenIsEndedWithTheStream) {
    EXPECT_EQ(LexPieces(filtered, {"x 4", "56"}),
              (Tokens{"reset", "word 0-1 x", "num 2-5 456", "end 5"}));
    EXPECT_EQ(LexPieces(filtered, {"1 ", "ab"}),
              (Tokens{"reset", "num 0-1 1", "word 2-4 ab", "end 4"}));
}

TEST(Lexer, StartBeginsANewStreamAtPositionZero) {
    TokenRecorder recorder;
    TestLexer lexer(recorder, filtered);
    lexer.Start();
    lexer.Receive(ConstData("abc 12"));
    lexer.Start(); // the open numeral is forgotten, not reported
    lexer.Receive(ConstData("7"));
    lexer.ReceiveEnd();
    EXPECT_EQ(recorder.tokens, (Tokens{"reset", "word 0-3 abc", "reset", "num 0-1 7", "end 1"}));
}

// A character ending one chunk must not take the first byte of the next one.
TEST(Lexer, CharacterEndingAChunkDoesNotSwallowTheNextByte) {
    EXPECT_EQ(LexPieces(filtered, {"+", "1", "-", "-", "a"}),
              (Tokens{"reset", "char 0-1 2b", "num 1-2 1", "char 2-3 2d", "char 3-4 2d",
                      "word 4-5 a", "end 5"}));
}

TEST(Lexer, TokensDoNotDependOnTheChunking) {
    struct Case {
        LexerSetup setup;
        const char* text;
    };
    const Case cases[] = {
        {filtered, "12 345 6"},               // numerals
        {filtered, "+-*/(),;"},               // characters
        {filtered, " \t\n  \r\n "},           // ignored text only
        {filtered, "ab  +12\tc-d"},           // everything
        {filtered, "abc ABCD abcdefgh x"},    // filtered words, short and overflowing
        {filtered, "18446744073709551616 7"}, // numeral overflow
        {straight, "ab c xyz+q 9"},           // straight words shorter than the buffer
        {{WordKind::reserved, NumeralKind::integer}, "Day and DAYS or x"},
    };
    for (const Case& c : cases)
        ExpectSameTokensWhateverTheCutting(c.setup, c.text);
}

// A lexer that passes over white space itself gives what its ignoring lexeme gives, cut the same
// way: runs cut by chunk ends, runs at the start and end of the stream, and tokens of every
// lexeme ended by a blank, one chunk before it or in the same chunk.
TEST(Lexer, WhiteSpaceSkippedByTheDriverLexesAsTheIgnoringLexeme) {
    const char* texts[] = {
        "12 345 6",
        "  ab\t\n\r 7 ",
        "x",
        " ",
        "\t\t\t",
        "1 2",
        "ab  +12\tc-d \n",
        "abcdefgh ABCD x",
        "18446744073709551616 7",
        "1.5 . 2.3.4",
        "0005 123456 1",
    };
    for (const LexerSetup setup :
         {filtered, straight, LexerSetup{WordKind::reserved, NumeralKind::floating},
          LexerSetup{WordKind::filtered, NumeralKind::time}}) {
        LexerSetup skipping = setup;
        skipping.skipsBlanks = true;
        for (const char* text : texts)
            for (const auto& pieces : Cuttings(text))
                EXPECT_EQ(LexPieces(skipping, pieces), LexPieces(setup, pieces))
                    << text << " in " << pieces.size() << " pieces";
    }
    std::mt19937 random(20261231);
    for (int round = 0; round < 200; ++round) {
        std::string text(random() % 48, '\0');
        for (char& byte : text)
            byte = "a1 \t+.\xff"[random() % 7];
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t size = random() % 5;
            pieces.push_back(text.substr(at, size));
            at += size;
        }
        LexerSetup skipping = filtered;
        skipping.skipsBlanks = true;
        EXPECT_EQ(LexPieces(skipping, pieces), LexPieces(filtered, pieces)) << text;
    }
}

// Without a filter a word inside one chunk comes straight from the chunk, however long; a word
// that had to be collected in the 4-byte buffer overflows once it fills it.
TEST(Lexer, StraightWordOverflowsOnlyWhenItIsCollected) {
    EXPECT_EQ(LexWhole(straight, "abcdef "), (Tokens{"reset", "word 0-6 abcdef", "end 7"}));
    EXPECT_EQ(LexPieces(straight, {"abc", "def "}),
              (Tokens{"reset", "word-overflow 0-6", "end 7"}));
    EXPECT_EQ(LexPieces(straight, {"ab", "cd"}), (Tokens{"reset", "word-overflow 0-4", "end 4"}));
    EXPECT_EQ(LexPieces(straight, {"ab", "c"}), (Tokens{"reset", "word 0-3 abc", "end 3"}));
    // A word that ends a chunk may go on, so it is collected even when it is the whole text.
    EXPECT_EQ(LexWhole(straight, "abcd"), (Tokens{"reset", "word-overflow 0-4", "end 4"}));
}

TEST(Lexer, MalformedBytesNeverThrowAndLexTheSameInAnyChunking) {
    std::string allBytes;
    for (int value = 0; value < 256; ++value)
        allBytes += static_cast<char>(value);
    const std::string cases[] = {
        allBytes,
        std::string(7, '\0'),
        std::string("\xff\xfe\x80\x81 \xc3\xa9t\xc3\xa9"),
        std::string(60, '9'),
        std::string(300, 'q'),
        "....,,,,\x7f\x1b[0m",
        "a\0b\0" + std::string(1, '\0'),
        "99999999999999999999999999abc\xff",
    };
    for (const std::string& text : cases) {
        for (const LexerSetup& setup :
             {filtered, straight, LexerSetup{WordKind::reserved, NumeralKind::floating},
              LexerSetup{WordKind::filtered, NumeralKind::time}}) {
            EXPECT_NO_THROW(LexWhole(setup, text));
            EXPECT_NO_THROW(LexBytewise(setup, text));
        }
        EXPECT_EQ(LexBytewise(filtered, text), LexWhole(filtered, text));
    }
}

TEST(Lexer, RandomBytesInRandomChunksLexLikeTheWholeText) {
    std::mt19937 random(20240229);
    for (int round = 0; round < 200; ++round) {
        std::string text(random() % 64, '\0');
        for (char& byte : text)
            byte = static_cast<char>(random() % 4 == 0 ? "a1 +."[random() % 5] : random() % 256);
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t size = random() % 6;
            pieces.push_back(text.substr(at, size));
            at += size;
        }
        EXPECT_EQ(LexPieces(filtered, pieces), LexWhole(filtered, text));
    }
}

TEST(Lexer, AcceptorExceptionPassesThroughAndStartRecovers) {
    class Refusing : public TokenRecorder {
    public:
        void AcceptCharacter(TokenRange range, std::uint8_t byte) override {
            if (byte == '!') throw DataOverflow();
            TokenRecorder::AcceptCharacter(range, byte);
        }
    };
    Refusing recorder;
    TestLexer lexer(recorder, filtered);
    lexer.Start();
    EXPECT_THROW(lexer.Receive(ConstData("ab!cd")), DataOverflow);
    recorder.tokens.clear();
    lexer.Start();
    lexer.Receive(ConstData("cd"));
    lexer.ReceiveEnd();
    EXPECT_EQ(recorder.tokens, (Tokens{"reset", "word 0-2 cd", "end 2"}));
}

// A lexer that chooses a lexeme unable to read the byte would otherwise loop for ever.
TEST(Lexer, LexemeThatConsumesNothingIsReportedInsteadOfLooping) {
    class Broken : public Lexer {
    public:
        explicit Broken(TokenRecorder& recorder) : Lexer(recorder), numerals(recorder) {}

    protected:
        Lexeme& ChooseLexeme(std::uint8_t) override { return numerals; }

    private:
        NumeralLexeme numerals;
    };
    TokenRecorder recorder;
    Broken lexer(recorder);
    lexer.Start();
    EXPECT_THROW(lexer.Receive(ConstData("12x")), LexemeConsumedNothing);
}

// Positions are 32-bit: a stream that would grow past them is refused before any of the
// offending chunk is lexed. The chunks are untouched reserved memory: the lexeme skips them.
TEST(Lexer, StreamBeyondThe32BitPositionRangeThrows) {
    class Skipper : public Lexeme {
    public:
        void Lex(TokenRange, ConstBuffer& buffer) override { buffer.Skip(buffer.Size()); }
        void End(TokenRange) override {}
    };
    class Skipping : public Lexer {
    public:
        explicit Skipping(TokenRecorder& recorder) : Lexer(recorder) {}

    protected:
        Lexeme& ChooseLexeme(std::uint8_t) override { return skipper; }

    private:
        Skipper skipper;
    };
    const std::size_t size = std::size_t{3} << 30;
    void* memory =
        mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) GTEST_SKIP() << "cannot reserve 3 GiB of address space";
    TokenRecorder recorder;
    Skipping lexer(recorder);
    lexer.Start();
    lexer.Receive(ConstData(memory, size));
    EXPECT_THROW(lexer.Receive(ConstData(memory, size)), RequiredValueWouldOverflow);
    lexer.Receive(ConstData(memory, (std::size_t{1} << 30) - 1));
    lexer.ReceiveEnd();
    munmap(memory, size);
    EXPECT_EQ(recorder.tokens, (Tokens{"reset", "end 4294967295"}));
}

// The hexadecimal numeral lexeme: digits of either case up to 64 bits, an overflow reported for
// the whole run, and the same result whatever the chunking.
#include "foundation/text/lexer/NumeralLexeme.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/lexer/CharacterLexeme.h"
#include "foundation/text/lexer/Lexer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Records hexadecimal numerals and other characters as text.
class HexRecorder : public NumeralLexemeAcceptor,
                    public CharacterLexemeAcceptor,
                    public EndLexemeAcceptor {
public:
    std::string reports;

    void Reset() override { reports.clear(); }
    void AcceptNumeral(TokenRange range, std::uint64_t value) override {
        Add(std::to_string(value) + "@" + std::to_string(range.first) + "-" +
            std::to_string(range.second));
    }
    void AcceptNumeralOverflow(TokenRange range) override {
        Add("overflow@" + std::to_string(range.first) + "-" + std::to_string(range.second));
    }
    void AcceptCharacter(TokenRange, std::uint8_t byte) override { Add(std::string(1, byte)); }
    void AcceptEnd(TokenPosition) override {}

private:
    // The separator goes before every report but the first, so a recorded blank character shows up
    // as three blanks in a row.
    void Add(const std::string& report) { reports += (reports.empty() ? "" : " ") + report; }
};

class HexLexer : public Lexer {
public:
    explicit HexLexer(HexRecorder& recorder)
        : Lexer(recorder), hex(recorder), character(recorder) {}

protected:
    Lexeme& ChooseLexeme(std::uint8_t firstByte) override {
        // The numeral lexeme consumes nothing on a byte that is no digit, and the lexer would
        // throw; such bytes must go to the character lexeme.
        if (Ascii::HexDigits().Contains(firstByte)) return hex;
        return character;
    }

private:
    HexNumeralLexeme hex;
    CharacterLexeme character;
};

// Feeds the text in pieces of `chunk` bytes, the last one possibly shorter. `chunk` must not be 0,
// or the loop would never advance.
std::string Lexed(const std::string& text, std::size_t chunk) {
    HexRecorder recorder;
    HexLexer lexer(recorder);
    lexer.Start();
    for (std::size_t at = 0; at < text.size(); at += chunk)
        lexer.Receive(ConstData(text.data() + at, std::min(chunk, text.size() - at)));
    // A numeral that runs to the end of the text is reported only here, so the reports are
    // complete only after this call.
    lexer.ReceiveEnd();
    return recorder.reports;
}

// The limit before adding a digit f is (2^64 - 1 - 15) / 16, which is fifteen f digits. Sixteen f
// digits just meet it; in "1ffffffffffffffff" the sum before the last digit is above it, so the
// run overflows. Leading zeros leave the sum at 0, which is why 22 digits can still give 255.
TEST(HexNumeralLexeme, ReadsUpTo64BitsAndReportsLongerRunsAsOverflows) {
    const struct {
        const char* text;
        const char* reports;
    } cases[] = {
        {"ffffffffffffffff", "18446744073709551615@0-16"},
        {"1ffffffffffffffff", "overflow@0-17"},
        {"10000000000000000 1", "overflow@0-17   1@18-19"},
        {"0", "0@0-1"},
        {"DeadBeef-0A", "3735928559@0-8 - 10@9-11"},
        {"00000000000000000000ff", "255@0-22"},
        {"fg", "15@0-1 g"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        // 100 exceeds every text, so each arrives whole; 1 cuts between all digits, and 3 leaves
        // several digits in a chunk while still cutting the longer runs.
        for (const std::size_t chunk : {std::size_t{100}, std::size_t{1}, std::size_t{3}})
            EXPECT_EQ(Lexed(test.text, chunk), test.reports) << "in chunks of " << chunk;
    }
}

} // namespace

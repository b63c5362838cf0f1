// Test support: an acceptor of every kind that writes each call down as a short line of text,
// and a lexer whose lexemes are chosen by the usual byte classes, so that tests compare token
// streams as lists of strings.
#pragma once

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/TokenTable.h"
#include "foundation/text/lexer/CharacterLexeme.h"
#include "foundation/text/lexer/FloatingPointNumeralLexeme.h"
#include "foundation/text/lexer/IgnoredTextLexeme.h"
#include "foundation/text/lexer/Lexer.h"
#include "foundation/text/lexer/NumeralLexeme.h"
#include "foundation/text/lexer/ReservedWordLexeme.h"
#include "foundation/text/lexer/TimeNumeralLexeme.h"
#include "foundation/text/lexer/WordLexeme.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using Tokens = std::vector<std::string>;

// The shortest text that reads back as `value`.
inline std::string Shortest(double value) {
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

inline std::string Text(TokenRange range) {
    return std::to_string(range.first) + "-" + std::to_string(range.second);
}

class TokenRecorder : public EndLexemeAcceptor,
                      public CharacterLexemeAcceptor,
                      public FloatingPointNumeralLexemeAcceptor,
                      public NumeralLexemeAcceptor,
                      public WordLexemeAcceptor,
                      public ReservedWordAcceptor<int>,
                      public TimeNumeralLexemeAcceptor {
public:
    void Reset() override { tokens.push_back("reset"); }
    void AcceptEnd(TokenPosition length) override {
        tokens.push_back("end " + std::to_string(length));
    }
    void AcceptCharacter(TokenRange range, std::uint8_t byte) override {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        tokens.push_back("char " + Text(range) + " " + hex);
    }
    void AcceptNumeral(double value) override { tokens.push_back("fp " + Shortest(value)); }
    void AcceptNumeral(TokenRange range, std::uint64_t value) override {
        tokens.push_back("num " + Text(range) + " " + std::to_string(value));
    }
    void AcceptNumeralOverflow(TokenRange range) override {
        tokens.push_back("num-overflow " + Text(range));
    }
    void AcceptWord(TokenRange range, ConstData word) override {
        lastWord = word;
        tokens.push_back("word " + Text(range) + " " + MakeString(word));
    }
    void AcceptWordOverflow(TokenRange range) override {
        tokens.push_back("word-overflow " + Text(range));
    }
    void AcceptReservedWord(TokenRange range, int value) override {
        tokens.push_back("reserved " + Text(range) + " " + std::to_string(value));
    }
    void AcceptOrdinaryWord(TokenRange range, ConstData word) override {
        tokens.push_back("ordinary " + Text(range) + " " + MakeString(word));
    }
    void AcceptOneDigit(std::uint32_t value) override { Digits("one", value); }
    void AcceptTwoDigits(std::uint32_t value) override { Digits("two", value); }
    void AcceptThreeDigits(std::uint32_t value) override { Digits("three", value); }
    void AcceptFourDigits(std::uint32_t value) override { Digits("four", value); }
    void AcceptOtherNumeral() override { tokens.push_back("other"); }

    Tokens tokens;
    // The bytes of the last AcceptWord call, to tell words taken from the chunk from copies.
    ConstData lastWord;

private:
    void Digits(const char* count, std::uint32_t value) {
        tokens.push_back(std::string(count) + " " + std::to_string(value));
    }
};

// The reserved words of the test lexer: lower case, sorted, default -1.
inline const TokenTable<int>& TestReservedWords() {
    static constexpr TokenTableAssociation<int> words[] = {
        {"and", 1}, {"day", 2}, {"days", 3}, {"or", 4}, {nullptr, -1}};
    static const TokenTable<int> table(words);
    return table;
}

enum class WordKind {
    straight, // words of letters, no filter, 4-byte buffer
    filtered, // words of letters lower-cased into a 4-byte buffer
    reserved, // reserved words, lower-cased into a 5-byte buffer
};
enum class NumeralKind { integer, floating, time };

struct LexerSetup {
    WordKind words = WordKind::filtered;
    NumeralKind numerals = NumeralKind::integer;
    // The driver passes over white space itself (SkipBetweenTokens) instead of starting the
    // ignoring lexeme.
    bool skipsBlanks = false;
};

// White space is ignored; letters make words, digits (and '.' for floating numerals) numerals;
// any other byte is a character.
class TestLexer : public Lexer {
public:
    TestLexer(TokenRecorder& recorder, LexerSetup setup)
        : Lexer(recorder), setup(setup), characters(recorder), blanks(Ascii::WhiteSpace()),
          straightWords(Ascii::Alphabetic(), Data(wordBuffer, 4), recorder),
          filteredWords(Ascii::Alphabetic(), Data(wordBuffer, 4), Ascii::LowerCase(), recorder),
          reservedWords(Ascii::Alphabetic(), Data(wordBuffer, 5), Ascii::LowerCase(), recorder,
                        TestReservedWords()),
          integers(recorder), floats(recorder), times(recorder) {
        if (setup.skipsBlanks) SkipBetweenTokens(Ascii::WhiteSpace());
    }

protected:
    Lexeme& ChooseLexeme(std::uint8_t byte) override {
        if (Ascii::WhiteSpace().Contains(byte)) return blanks;
        if (Ascii::Alphabetic().Contains(byte)) return Words();
        const bool point = byte == '.' && setup.numerals == NumeralKind::floating;
        if (Ascii::Numeric().Contains(byte) || point) return Numerals();
        return characters;
    }

private:
    Lexeme& Words() {
        switch (setup.words) {
        case WordKind::straight:
            return straightWords;
        case WordKind::filtered:
            return filteredWords;
        default:
            return reservedWords;
        }
    }
    Lexeme& Numerals() {
        switch (setup.numerals) {
        case NumeralKind::integer:
            return integers;
        case NumeralKind::floating:
            return floats;
        default:
            return times;
        }
    }

    LexerSetup setup;
    std::uint8_t wordBuffer[5] = {};
    CharacterLexeme characters;
    IgnoredTextLexeme blanks;
    WordLexeme straightWords;
    WordLexeme filteredWords;
    ReservedWordLexeme<int> reservedWords;
    NumeralLexeme integers;
    FloatingPointNumeralLexeme floats;
    TimeNumeralLexeme times;
};

// Lexes one stream made of `pieces`, one Receive per piece.
inline Tokens LexPieces(LexerSetup setup, const std::vector<std::string>& pieces) {
    TokenRecorder recorder;
    TestLexer lexer(recorder, setup);
    lexer.Start();
    for (const std::string& piece : pieces)
        lexer.Receive(ConstData(piece));
    lexer.ReceiveEnd();
    return recorder.tokens;
}

// `text` cut into chunks of `size` bytes (the last may be shorter).
inline std::vector<std::string> Chunks(const std::string& text, std::size_t size) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size(); at += size)
        pieces.push_back(text.substr(at, size));
    return pieces;
}

inline Tokens LexWhole(LexerSetup setup, const std::string& text) {
    return LexPieces(setup, {text});
}
inline Tokens LexBytewise(LexerSetup setup, const std::string& text) {
    return LexPieces(setup, Chunks(text, 1));
}

// LanguageLexer<Word, WordBufferSize, NumeralLexemeType>: the lexer shape of the time and
// interval readers. The first byte of a token picks its lexeme, tested in this order:
//  1. ASCII white space is skipped;
//  2. ASCII letters start a word, lower-cased into a buffer of WordBufferSize bytes and looked up
//     in the reserved-word table (so case does not matter, and a word of WordBufferSize letters
//     or more is reported as an overflow);
//  3. a byte of the numeral set starts a numeral;
//  4. any other byte is a one-byte character token.
// Tokens of different classes need no white space between them ("03Jan2003" is three tokens).
#pragma once

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/bytes/TokenTable.h"
#include "foundation/text/lexer/CharacterLexeme.h"
#include "foundation/text/lexer/IgnoredTextLexeme.h"
#include "foundation/text/lexer/Lexer.h"
#include "foundation/text/lexer/ReservedWordLexeme.h"

#include <cstddef>
#include <cstdint>

template <class Word, std::size_t WordBufferSize, class NumeralLexemeType>
class LanguageLexer : public Lexer {
public:
    // `acceptor` takes every kind of token (reserved and other words, numerals, characters, the
    // end); it and the table must outlive the lexer.
    template <class Acceptor>
    LanguageLexer(Acceptor& acceptor, const TokenTable<Word>& reservedWords,
                  const ByteSet& numeralBytes)
        : Lexer(acceptor), reservedWordLexeme(Ascii::Alphabetic(), Data(wordBuffer, WordBufferSize),
                                              Ascii::LowerCase(), acceptor, reservedWords),
          numeralLexeme(acceptor), whiteSpaceLexeme(Ascii::WhiteSpace()), characterLexeme(acceptor),
          whiteSpace(Ascii::WhiteSpace()), letters(Ascii::Alphabetic()),
          numeralBytes(numeralBytes) {}

protected:
    Lexeme& ChooseLexeme(std::uint8_t firstByte) override {
        if (whiteSpace.Contains(firstByte)) return whiteSpaceLexeme;
        if (letters.Contains(firstByte)) return reservedWordLexeme;
        if (numeralBytes.Contains(firstByte)) return numeralLexeme;
        return characterLexeme;
    }

private:
    std::uint8_t wordBuffer[WordBufferSize];
    ReservedWordLexeme<Word> reservedWordLexeme;
    NumeralLexemeType numeralLexeme;
    IgnoredTextLexeme whiteSpaceLexeme;
    CharacterLexeme characterLexeme;
    ByteSet whiteSpace;
    ByteSet letters;
    ByteSet numeralBytes;
};

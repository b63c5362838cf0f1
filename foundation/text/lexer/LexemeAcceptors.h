// The acceptor interfaces through which lexemes report tokens. A language's front end implements
// the ones its lexer needs, usually several at once, and turns each token into parser input.
// Every range is half-open (first byte .. just behind the last byte).
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/lexer/Lexeme.h"

#include <cstdint>

// Told when a stream starts and when it ends.
class EndLexemeAcceptor {
public:
    virtual ~EndLexemeAcceptor() = default;
    // Called by the lexer's Start, before the first byte of a stream.
    virtual void Reset() = 0;
    // The stream ended; `length` is the number of bytes it held.
    virtual void AcceptEnd(TokenPosition length) = 0;
};

class CharacterLexemeAcceptor {
public:
    virtual ~CharacterLexemeAcceptor() = default;
    virtual void AcceptCharacter(TokenRange range, std::uint8_t byte) = 0;
};

class FloatingPointNumeralLexemeAcceptor {
public:
    virtual ~FloatingPointNumeralLexemeAcceptor() = default;
    virtual void AcceptNumeral(double value) = 0;
};

class NumeralLexemeAcceptor {
public:
    virtual ~NumeralLexemeAcceptor() = default;
    virtual void AcceptNumeral(TokenRange range, std::uint64_t value) = 0;
    // The digits do not fit 64 bits.
    virtual void AcceptNumeralOverflow(TokenRange range) = 0;
};

class WordLexemeAcceptor {
public:
    virtual ~WordLexemeAcceptor() = default;
    // `word` is valid only during the call.
    virtual void AcceptWord(TokenRange range, ConstData word) = 0;
    // The word did not fit the word buffer.
    virtual void AcceptWordOverflow(TokenRange range) = 0;
};

// Words sorted into the reserved words of a token table (with their values) and all others.
template <class T>
class ReservedWordAcceptor {
public:
    virtual ~ReservedWordAcceptor() = default;
    virtual void AcceptReservedWord(TokenRange range, T value) = 0;
    // `word` is valid only during the call.
    virtual void AcceptOrdinaryWord(TokenRange range, ConstData word) = 0;
    virtual void AcceptWordOverflow(TokenRange range) = 0;
};

// Runs of digits classified by their length, as dates and clock times need them.
class TimeNumeralLexemeAcceptor {
public:
    virtual ~TimeNumeralLexemeAcceptor() = default;
    virtual void AcceptOneDigit(std::uint32_t value) = 0;
    virtual void AcceptTwoDigits(std::uint32_t value) = 0;
    virtual void AcceptThreeDigits(std::uint32_t value) = 0;
    virtual void AcceptFourDigits(std::uint32_t value) = 0;
    // No digits or five and more.
    virtual void AcceptOtherNumeral() = 0;
};

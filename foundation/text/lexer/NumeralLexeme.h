// NumeralLexeme and HexNumeralLexeme: a run of decimal or of hexadecimal digits ("0"-"9", and
// "A"-"F" or "a"-"f" in hexadecimal) read as an unsigned 64-bit integer, with no prefix and no
// minimum number of digits. A run whose value does not fit is still read to its end and reported
// as an overflow. Both are RadixNumeralLexeme, which holds the arithmetic once.
#pragma once

#include "foundation/text/lexer/Lexeme.h"
#include "foundation/text/lexer/LexemeAcceptors.h"

#include <cstdint>

template <unsigned Radix>
class RadixNumeralLexeme : public Lexeme {
public:
    static_assert(Radix == 10 || Radix == 16);

    explicit RadixNumeralLexeme(NumeralLexemeAcceptor& acceptor) : acceptor(acceptor) {}

    void Start(TokenPosition position) override;
    void Lex(TokenRange range, ConstBuffer& buffer) override;
    void End(TokenRange range) override;

private:
    void Deliver(TokenRange range);

    NumeralLexemeAcceptor& acceptor;
    std::uint64_t value = 0;
    bool overflow = false;
};

class NumeralLexeme : public RadixNumeralLexeme<10> {
public:
    using RadixNumeralLexeme::RadixNumeralLexeme;
};

// The relevance lexer reads decimal numerals only; this lexeme serves other readers.
class HexNumeralLexeme : public RadixNumeralLexeme<16> {
public:
    using RadixNumeralLexeme::RadixNumeralLexeme;
};

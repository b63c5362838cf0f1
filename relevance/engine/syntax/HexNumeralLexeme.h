// HexNumeralLexeme: a run of hexadecimal digits ("0"-"9", "A"-"F", "a"-"f") read as an unsigned
// 64-bit integer, the hexadecimal twin of NumeralLexeme. There is no prefix and no minimum number
// of digits. A run whose value does not fit is still read to its end and reported as an
// overflow. The relevance lexer reads decimal numerals only; this lexeme serves other readers.
#pragma once

#include "foundation/lexer/Lexeme.h"
#include "foundation/lexer/LexemeAcceptors.h"

#include <cstdint>

class HexNumeralLexeme : public Lexeme {
public:
    explicit HexNumeralLexeme(NumeralLexemeAcceptor& acceptor) : acceptor(acceptor) {}

    void Start(TokenPosition position) override;
    void Lex(TokenRange range, ConstBuffer& buffer) override;
    void End(TokenRange range) override;

private:
    void Deliver(TokenRange range);

    NumeralLexemeAcceptor& acceptor;
    std::uint64_t value = 0;
    bool overflow = false;
};

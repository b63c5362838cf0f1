// NumeralLexeme: a run of ASCII digits read as an unsigned 64-bit integer. A run whose value
// does not fit is still read to its end and reported as an overflow.
#pragma once

#include "foundation/lexer/Lexeme.h"
#include "foundation/lexer/LexemeAcceptors.h"

#include <cstdint>

class NumeralLexeme : public Lexeme {
public:
    explicit NumeralLexeme(NumeralLexemeAcceptor& acceptor) : acceptor(acceptor) {}

    void Start(TokenPosition position) override;
    void Lex(TokenRange range, ConstBuffer& buffer) override;
    void End(TokenRange range) override;

private:
    void Deliver(TokenRange range);

    NumeralLexemeAcceptor& acceptor;
    std::uint64_t value = 0;
    bool overflow = false;
};

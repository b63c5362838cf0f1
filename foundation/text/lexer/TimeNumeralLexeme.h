// TimeNumeralLexeme: a run of digits classified by its length (one to four digits, or other), as
// the fields of dates and clock times are.
#pragma once

#include "foundation/text/lexer/Lexeme.h"
#include "foundation/text/lexer/LexemeAcceptors.h"

#include <cstdint>

class TimeNumeralLexeme : public Lexeme {
public:
    explicit TimeNumeralLexeme(TimeNumeralLexemeAcceptor& acceptor) : acceptor(acceptor) {}

    void Start(TokenPosition position) override;
    void Lex(TokenRange range, ConstBuffer& buffer) override;
    void End(TokenRange range) override;

private:
    void Deliver();

    TimeNumeralLexemeAcceptor& acceptor;
    // Wraps on long runs; only runs of up to four digits report it.
    std::uint32_t value = 0;
    std::uint32_t count = 0;
};

// FloatingPointNumeralLexeme: decimal digits with at most one decimal point ("12", "1.5", ".5",
// "3."), read as a double. A second point ends the numeral and starts the next token.
#pragma once

#include "foundation/text/lexer/Lexeme.h"
#include "foundation/text/lexer/LexemeAcceptors.h"

class FloatingPointNumeralLexeme : public Lexeme {
public:
    explicit FloatingPointNumeralLexeme(FloatingPointNumeralLexemeAcceptor& acceptor)
        : acceptor(acceptor) {}

    void Start(TokenPosition position) override;
    void Lex(TokenRange range, ConstBuffer& buffer) override;
    void End(TokenRange range) override;

private:
    FloatingPointNumeralLexemeAcceptor& acceptor;
    double value = 0;
    // The weight of the next fraction digit, divided by ten before each one.
    double placeValue = 1;
    bool pointSeen = false;
};

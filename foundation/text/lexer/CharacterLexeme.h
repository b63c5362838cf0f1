// CharacterLexeme: every byte is a token of its own, reported with its one-byte range.
#pragma once

#include "foundation/text/lexer/Lexeme.h"
#include "foundation/text/lexer/LexemeAcceptors.h"

class CharacterLexeme : public Lexeme {
public:
    explicit CharacterLexeme(CharacterLexemeAcceptor& acceptor) : acceptor(acceptor) {}

    void Start(TokenPosition position) override;
    void Lex(TokenRange range, ConstBuffer& buffer) override;
    // optional: the byte was reported as it was lexed; the end adds nothing.
    void End(TokenRange range) override;

private:
    CharacterLexemeAcceptor& acceptor;
    // The token's byte has been reported. A character that ends a chunk leaves this lexeme
    // current; the flag keeps it from taking the next chunk's first byte as part of its token.
    bool taken = false;
};

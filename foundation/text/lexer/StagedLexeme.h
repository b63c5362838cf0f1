// StagedLexeme: a token made of consecutive sub-tokens (a phrase of words and blanks, say), each
// read by another lexeme. The derived class picks the lexeme of each stage by the byte that
// follows the previous stage; the stages report their own sub-tokens to their own acceptors.
#pragma once

#include "foundation/text/lexer/Lexeme.h"

#include <cstdint>

class StagedLexeme : public Lexeme {
public:
    void Start(TokenPosition position) override;
    void Lex(TokenRange range, ConstBuffer& buffer) override;
    void End(TokenRange range) override;

protected:
    // The lexeme of the next stage, which will begin with `nextByte`; `soFar` runs from the
    // staged token's start to that byte. Null ends the staged token before `nextByte`. A lexeme
    // returned here must consume `nextByte`.
    virtual Lexeme* NextLexeme(TokenRange soFar, std::uint8_t nextByte) = 0;

private:
    // Asks for the stage that begins at the buffer's cursor, at position `soFar.second`, and
    // starts it. False when the staged token ends there.
    bool BeginStage(TokenRange soFar, const ConstBuffer& buffer);

    Lexeme* stage = nullptr;
    TokenPosition stageStart = 0;
};

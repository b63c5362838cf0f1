// One byte, one token.
#include "foundation/text/lexer/CharacterLexeme.h"

// Without this reset, Lex would leave the next token's byte unread.
void CharacterLexeme::Start(TokenPosition) {
    taken = false;
}

// The incoming range's end is the byte's position: an end of 7 reports 7 to 8.
void CharacterLexeme::Lex(TokenRange range, ConstBuffer& buffer) {
    if (taken || buffer.IsEmpty()) return;
    taken = true;
    const TokenPosition position = range.second;
    acceptor.AcceptCharacter(TokenRange{position, position + 1}, buffer.Get());
}

void CharacterLexeme::End(TokenRange) {}

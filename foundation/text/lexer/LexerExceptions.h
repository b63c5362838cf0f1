// The failures of the lexer toolkit itself. Bad text never raises them: lexemes report what they
// find to their acceptors, which decide what is an error.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// A lexeme was chosen for a token and did not consume the token's first byte. This is a fault of
// the concrete lexer (it chose a lexeme that cannot read that byte); the lexer throws instead of
// choosing the same lexeme for the same byte forever.
class LexemeConsumedNothing : public DebuggableException {};

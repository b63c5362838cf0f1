// The default behaviour of a lexeme at the start of its token.
#include "foundation/lexer/Lexeme.h"

void Lexeme::Start(TokenPosition) {}

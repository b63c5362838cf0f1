// The default behaviour of a lexeme at the start of its token.
#include "foundation/text/lexer/Lexeme.h"

void Lexeme::Start(TokenPosition) {}

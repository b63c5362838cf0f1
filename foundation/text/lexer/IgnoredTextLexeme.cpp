// Skipping a run of ignored bytes.
#include "foundation/text/lexer/IgnoredTextLexeme.h"

void IgnoredTextLexeme::Lex(TokenRange, ConstBuffer& buffer) {
    while (!buffer.IsEmpty() && ignored.Contains(*buffer.Cursor()))
        buffer.Skip(1);
}

void IgnoredTextLexeme::End(TokenRange) {}

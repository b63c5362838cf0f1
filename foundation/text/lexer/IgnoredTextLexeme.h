// IgnoredTextLexeme: swallows a run of bytes of its set (white space, for example) and reports
// nothing.
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/text/lexer/Lexeme.h"

class IgnoredTextLexeme : public Lexeme {
public:
    explicit IgnoredTextLexeme(const ByteSet& ignored) : ignored(ignored) {}

    void Lex(TokenRange range, ConstBuffer& buffer) override;
    // optional: ignored text is reported neither as it is lexed nor at its end.
    void End(TokenRange range) override;

private:
    ByteSet ignored;
};

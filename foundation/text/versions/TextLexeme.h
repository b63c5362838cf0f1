// TextLexeme: a run of bytes of a set, passed on piece by piece as it arrives rather than
// buffered. With the set of all bytes it takes everything up to the end of the stream, which is
// how a lexer hands "the rest of the text" to its acceptor.
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/text/lexer/Lexeme.h"

class TextLexemeAcceptor {
public:
    virtual ~TextLexemeAcceptor() = default;
    // The next piece of the run; `range` covers exactly `text`, which is valid only during the
    // call. A piece may be empty.
    virtual void AcceptText(TokenRange range, ConstData text) = 0;
    // The run is over; `range` covers all of it.
    virtual void AcceptEndOfText(TokenRange range) = 0;
};

class TextLexeme : public Lexeme {
public:
    TextLexeme(const ByteSet& members, TextLexemeAcceptor& acceptor)
        : members(members), acceptor(acceptor) {}

    // Reports the run of member bytes at the front of the buffer (also when it is empty) and
    // consumes it; a non-member byte after it ends the text.
    void Lex(TokenRange range, ConstBuffer& buffer) override;
    void End(TokenRange range) override;

private:
    ByteSet members;
    TextLexemeAcceptor& acceptor;
};

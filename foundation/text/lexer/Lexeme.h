// Lexeme: the interface of the small state machines that cut a byte stream into tokens. A lexeme
// is told where its token starts, is fed the bytes of the token chunk by chunk and reports the
// token to its acceptor once it meets a byte that does not belong to it, or when the stream ends.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/text/streams/Range.h"

#include <cstdint>

// A byte position in a lexed stream, counted from the stream's first byte (position 0).
using TokenPosition = std::uint32_t;
// A half-open range of positions: the token's first byte .. just behind its last byte.
using TokenRange = Range<TokenPosition>;

class Lexeme {
public:
    Lexeme() = default;
    virtual ~Lexeme() = default;
    // Lexemes keep pointers to their owner's buffers and acceptors; they are never copied.
    Lexeme(const Lexeme&) = delete;
    Lexeme& operator=(const Lexeme&) = delete;

    // A new token begins at `position`.
    // optional: a lexeme that keeps no state from one token to the next has nothing to set up.
    virtual void Start(TokenPosition position);
    // Consumes the bytes at the front of `buffer` that belong to the token. `range` runs from the
    // token's start to the position of the buffer's first unread byte. On a byte that does not
    // belong to the token, the lexeme reports the token and returns leaving that byte unread; when
    // the buffer runs out, it keeps its state for the next chunk and reports nothing. A freshly
    // started lexeme consumes at least the token's first byte.
    virtual void Lex(TokenRange range, ConstBuffer& buffer) = 0;
    // The stream ended while this lexeme's token was open; `range` covers the whole token.
    virtual void End(TokenRange range) = 0;

protected:
    // The position of the buffer's cursor, knowing that `earlierCursor` (a cursor of the same
    // buffer) stood at position `earlierPosition`.
    static TokenPosition CursorPosition(const ConstBuffer& buffer, TokenPosition earlierPosition,
                                        const std::uint8_t* earlierCursor) {
        return earlierPosition + static_cast<TokenPosition>(buffer.Cursor() - earlierCursor);
    }
};

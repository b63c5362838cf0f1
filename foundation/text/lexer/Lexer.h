// Lexer: the driver of a streaming lexer. Bytes arrive in chunks through the DataReceiver
// protocol; for each new token the concrete lexer picks, by the token's first byte, one of the
// lexemes it owns, and that lexeme reads the token and reports it to its acceptor. A token cut by
// a chunk boundary is finished by the same lexeme in the next chunk, so no lexeme sees the
// chunking and nothing but the characters of a word is ever buffered.
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/text/lexer/Lexeme.h"
#include "foundation/text/lexer/LexemeAcceptors.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>

class Lexer : public DataReceiver {
public:
    explicit Lexer(EndLexemeAcceptor& endAcceptor) : endAcceptor(endAcceptor) {}
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    using DataReceiver::operator<<;
    using DataReceiver::Receive;

    // Forgets any open token, sets the stream position to 0 and resets the end acceptor.
    void Start() override;
    // Lexes the chunk. Throws RequiredValueWouldOverflow, lexing nothing of the chunk, when the
    // stream would grow past the 32-bit position range, and LexemeConsumedNothing when the chosen
    // lexeme cannot read a token's first byte. Exceptions of acceptors pass through; after any
    // exception the lexer must be started again.
    void Receive(ConstData bytes) override;
    // Ends the open token, if any, then reports the end of the stream.
    void ReceiveEnd() override;

protected:
    // The lexeme that reads a token beginning with `firstByte`.
    virtual Lexeme& ChooseLexeme(std::uint8_t firstByte) = 0;

    // Declares that every byte of `bytes` starts a token that only swallows a run of them and
    // reports nothing (ChooseLexeme gives an IgnoredTextLexeme over the same set for each): the
    // lexer then passes over such runs between tokens itself, without starting a lexeme. What the
    // acceptors see is the same. The set must outlive the lexer.
    void SkipBetweenTokens(const ByteSet& bytes) { skipped = &bytes; }

private:
    // Makes the lexeme for the byte at the buffer's cursor current, its token starting at
    // `position`, and lets it read; it must consume that byte.
    void LexNewToken(TokenPosition position, ConstBuffer& buffer);

    Lexeme* current = nullptr;
    const ByteSet* skipped = nullptr;
    TokenPosition currentStart = 0;
    TokenPosition streamPosition = 0;
    EndLexemeAcceptor& endAcceptor;
};

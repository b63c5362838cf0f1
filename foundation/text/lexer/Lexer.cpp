// The chunk loop of the streaming lexer: continue the open token, then start one token after
// another until the chunk is used up.
#include "foundation/text/lexer/Lexer.h"

#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/text/lexer/LexerExceptions.h"

#include <limits>

void Lexer::Start() {
    current = nullptr;
    currentStart = 0;
    streamPosition = 0;
    endAcceptor.Reset();
}

// Only Receive starts tokens; keeping this in its loop spares a call per token.
inline void Lexer::LexNewToken(TokenPosition position, ConstBuffer& buffer) {
    const std::uint8_t* firstByte = buffer.Cursor();
    current = &ChooseLexeme(*firstByte);
    currentStart = position;
    current->Start(position);
    current->Lex(TokenRange{position, position}, buffer);
    if (buffer.Cursor() == firstByte) throw LexemeConsumedNothing();
}

void Lexer::Receive(ConstData bytes) {
    if (bytes.IsEmpty()) return;
    // Checking the end of the chunk up front makes every position inside it fit as well.
    if (bytes.Size() > std::numeric_limits<TokenPosition>::max() - streamPosition)
        throw RequiredValueWouldOverflow();
    const TokenPosition base = streamPosition;
    ConstBuffer buffer(bytes);
    if (current) current->Lex(TokenRange{currentStart, base}, buffer);
    const std::uint8_t* const end = buffer.End();
    while (!buffer.IsEmpty()) {
        const std::uint8_t* at = buffer.Cursor();
        if (skipped != nullptr && skipped->Contains(*at)) {
            // The run ends the open token as the ignoring lexeme would, and leaves none open.
            do
                ++at;
            while (at != end && skipped->Contains(*at));
            buffer.Skip(static_cast<std::uint32_t>(at - buffer.Cursor()));
            current = nullptr;
            continue;
        }
        LexNewToken(base + static_cast<TokenPosition>(at - bytes.Start()), buffer);
    }
    streamPosition = base + bytes.Size();
}

void Lexer::ReceiveEnd() {
    if (Lexeme* open = current) {
        current = nullptr;
        open->End(TokenRange{currentStart, streamPosition});
    }
    endAcceptor.AcceptEnd(streamPosition);
}

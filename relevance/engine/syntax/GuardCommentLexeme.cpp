// Reading comments, and telling a comment from the division operator, across chunk boundaries.
#include "relevance/engine/syntax/GuardCommentLexeme.h"

#include <algorithm>

// The object is reused for one comment after another, so all three fields must be reset here. The
// position is not kept, since End receives the whole range.
void GuardCommentLexeme::Start(TokenPosition) {
    state = State::opening;
    lastWasAsterisk = false;
    slashTaken = false;
}

// These are two separate tests, not alternatives, because one chunk may hold both the opening and
// the body. The body reader needs at least one byte.
void GuardCommentLexeme::Lex(TokenRange, ConstBuffer& buffer) {
    if (state == State::opening) LexCommentStart(buffer);
    if (state == State::inside && !buffer.IsEmpty()) LexCommentBody(buffer);
}

void GuardCommentLexeme::End(TokenRange range) {
    if (state != State::closed) acceptor.AcceptUnfinishedComment(range);
}

void GuardCommentLexeme::LexCommentStart(ConstBuffer& buffer) {
    if (!slashTaken && !buffer.IsEmpty()) {
        buffer.Skip(1);
        slashTaken = true;
    }
    if (slashTaken && !buffer.IsEmpty()) {
        buffer.Skip(1);
        state = State::inside;
    }
}

void GuardCommentLexeme::LexCommentBody(ConstBuffer& buffer) {
    const std::uint8_t* const first = buffer.Cursor();
    const std::uint8_t* const end = buffer.End();
    const auto close = [&](const std::uint8_t* slash) {
        buffer.Skip(static_cast<std::uint32_t>(slash + 1 - first));
        state = State::closed;
    };
    // The closing pair may be split between chunks: the asterisk ended the last one and the slash
    // begins this one.
    if (lastWasAsterisk && *first == '/') return close(first);
    for (const std::uint8_t* star = std::find(first, end, '*'); star != end;
         star = std::find(star + 1, end, '*')) {
        if (star + 1 != end && star[1] == '/') return close(star + 1);
    }
    lastWasAsterisk = end[-1] == '*';
    buffer.Skip(static_cast<std::uint32_t>(end - first));
}

// The position is kept because the chosen lexeme can only be started once the byte after the slash
// is known.
void GuardCommentOrOperatorLexeme::Start(TokenPosition position) {
    chosen = nullptr;
    slashTaken = false;
    start = position;
}

void GuardCommentOrOperatorLexeme::Lex(TokenRange range, ConstBuffer& buffer) {
    if (!chosen) ChooseLexeme(buffer);
    if (chosen) chosen->Lex(range, buffer);
}

void GuardCommentOrOperatorLexeme::End(TokenRange range) {
    // The text ended right after the slash: it is the division operator.
    if (!chosen) Choose(operatorLexeme);
    chosen->End(range);
}

void GuardCommentOrOperatorLexeme::ChooseLexeme(ConstBuffer& buffer) {
    // The deciding byte is at offset 1 while the slash is still in this chunk, and at offset 0
    // when an earlier chunk held it.
    const std::uint32_t after = slashTaken ? 0 : 1;
    if (buffer.Size() <= after) {
        buffer.Skip(1);
        slashTaken = true;
        return;
    }
    // Nothing is skipped here, so a slash in this chunk is still there for the chosen lexeme to
    // read.
    Choose(buffer.Cursor()[after] == '*' ? static_cast<Lexeme&>(comment) : operatorLexeme);
}

void GuardCommentOrOperatorLexeme::Choose(Lexeme& lexeme) {
    chosen = &lexeme;
    // Start must come before the slash is sent, because it resets the lexeme and would forget a
    // slash already taken.
    chosen->Start(start);
    if (slashTaken) SendSlash();
}

void GuardCommentOrOperatorLexeme::SendSlash() {
    static constexpr std::uint8_t slash[] = {'/'};
    ConstBuffer buffer(ConstData(slash, slash + 1));
    chosen->Lex(TokenRange{start, start}, buffer);
}

// Reading a quoted string step by step, so that a string, and any escape in it, may be split
// across chunks at any byte.
#include "relevance/engine/syntax/GuardStringLexeme.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <algorithm>

GuardStringLexeme::GuardStringLexeme(Data output, GuardStringLexemeAcceptor& acceptor)
    : output(output), acceptor(acceptor) {}

void GuardStringLexeme::Start(TokenPosition position) {
    step = &GuardStringLexeme::StartQuotation;
    output.Clear();
    overflow = false;
    start = position;
    if (!pendingEscapes.IsEmpty()) pendingEscapes.erase(0);
}

void GuardStringLexeme::Lex(TokenRange range, ConstBuffer& buffer) {
    TokenPosition position = range.second;
    while (step && !buffer.IsEmpty())
        (this->*step)(buffer, position);
}

void GuardStringLexeme::End(TokenRange range) {
    if (step) acceptor.AcceptUnfinishedQuotedString(range);
}

void GuardStringLexeme::StartQuotation(ConstBuffer& buffer, TokenPosition& position) {
    quote = buffer.Get();
    ++position;
    step = &GuardStringLexeme::AddText;
}

void GuardStringLexeme::AddText(ConstBuffer& buffer, TokenPosition& position) {
    const std::uint8_t* stop = std::find_if(
        buffer.Cursor(), buffer.End(), [this](std::uint8_t b) { return b == quote || b == '%'; });
    const ConstData text(buffer.Cursor(), stop);
    if (stop != buffer.End() && *stop == quote && output.FilledSize() == 0 && !overflow &&
        text.Size() <= output.RoomSize()) {
        // The whole content lies in this chunk without escapes: it is handed on from the chunk,
        // as the buffer would have held it.
        buffer.Skip(text.Size() + 1);
        position += text.Size() + 1;
        step = nullptr;
        acceptor.AcceptQuotedString(TokenRange{start, position}, text);
        return;
    }
    AddToBuffer(text);
    buffer.Skip(text.Size());
    position += text.Size();
    if (buffer.IsEmpty()) return;
    const std::uint8_t byte = buffer.Get();
    ++position;
    if (byte == quote) {
        step = nullptr;
        SendBuffer(TokenRange{start, position});
        return;
    }
    pendingEscapes.erase(0);
    escapeStart = position - 1;
    step = &GuardStringLexeme::AddFirstDigit;
}

void GuardStringLexeme::AddFirstDigit(ConstBuffer& buffer, TokenPosition& position) {
    pendingEscapes += U8("%");
    step = AddDigit(buffer, position) ? &GuardStringLexeme::AddSecondDigit
                                      : &GuardStringLexeme::IgnoreText;
}

void GuardStringLexeme::AddSecondDigit(ConstBuffer& buffer, TokenPosition& position) {
    step = AddDigit(buffer, position) ? &GuardStringLexeme::ContinuePercentEncode
                                      : &GuardStringLexeme::IgnoreText;
}

bool GuardStringLexeme::AddDigit(ConstBuffer& buffer, TokenPosition& position) {
    const std::uint8_t* digit = buffer.Cursor();
    pendingEscapes += UStringRef<UTF8>(digit, digit + 1);
    buffer.Skip(1);
    ++position;
    if (Ascii::HexDigits().Contains(*digit)) return true;
    acceptor.AcceptQuotedStringEncodingError(TokenRange{escapeStart, position});
    return false;
}

void GuardStringLexeme::ContinuePercentEncode(ConstBuffer& buffer, TokenPosition& position) {
    if (*buffer.Cursor() == '%') {
        escapeStart = position;
        buffer.Skip(1);
        ++position;
        step = &GuardStringLexeme::AddFirstDigit;
        return;
    }
    DecodePendingEscapes();
    step = &GuardStringLexeme::AddText;
}

void GuardStringLexeme::IgnoreText(ConstBuffer& buffer, TokenPosition& position) {
    const std::uint8_t* stop = std::find(buffer.Cursor(), buffer.End(), quote);
    const bool closed = stop != buffer.End();
    const std::uint32_t skipped = static_cast<std::uint32_t>(stop - buffer.Cursor()) + closed;
    buffer.Skip(skipped);
    position += skipped;
    if (closed) step = nullptr;
}

void GuardStringLexeme::DecodePendingEscapes() {
    const AutoUString<UTF8> decoded = PercentDecodeToUTF8WithEncoding(
        pendingEscapes.Ref(), GetZQVNamedTextEncoding(), CharacterSet::Stop);
    // A UTF-8 content exchange encoding hands the decoded bytes on unchecked; they must still be
    // well-formed text.
    const CharacterSetResult check = ValidateEncoding(decoded.Ref());
    if (check.IsFailure()) throw check;
    AddToBuffer(ConstData(decoded.begin(), decoded.end()));
    pendingEscapes.erase(0);
}

void GuardStringLexeme::AddToBuffer(ConstData bytes) {
    if (overflow || bytes.Size() > output.RoomSize()) {
        overflow = true;
        return;
    }
    output << bytes;
}

void GuardStringLexeme::SendBuffer(TokenRange range) {
    if (overflow) {
        acceptor.AcceptQuotedStringOverflow(range);
        return;
    }
    acceptor.AcceptQuotedString(range, output.Filled());
}

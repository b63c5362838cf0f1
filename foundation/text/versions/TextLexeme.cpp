// Passing a run of bytes on to the text acceptor one chunk's piece at a time.
#include "foundation/text/versions/TextLexeme.h"

void TextLexeme::Lex(TokenRange range, ConstBuffer& buffer) {
    const std::uint8_t* first = buffer.Cursor();
    const std::uint8_t* last = first;
    while (last < buffer.End() && members.Contains(*last))
        ++last;
    const auto length = static_cast<TokenPosition>(last - first);
    acceptor.AcceptText(TokenRange{range.second, range.second + length}, ConstData(first, last));
    buffer.Skip(length);
    if (!buffer.IsEmpty()) acceptor.AcceptEndOfText(TokenRange{range.first, range.second + length});
}

void TextLexeme::End(TokenRange range) {
    acceptor.AcceptEndOfText(range);
}

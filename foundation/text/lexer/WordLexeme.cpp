// Words: straight from the chunk when possible, otherwise through the owner's word buffer.
#include "foundation/text/lexer/WordLexeme.h"

WordLexeme::WordLexeme(const ByteSet& wordBytes, Data wordBuffer, WordLexemeAcceptor& acceptor)
    : wordBytes(wordBytes), word(wordBuffer), bufferStart(wordBuffer.Start()), acceptor(acceptor) {}

WordLexeme::WordLexeme(const ByteSet& wordBytes, Data wordBuffer, DataFilter& filter,
                       WordLexemeAcceptor& acceptor)
    : WordLexeme(wordBytes, wordBuffer, acceptor) {
    this->filter = &filter;
}

void WordLexeme::Start(TokenPosition) {
    // Moves the cursor back to the first byte while keeping the same end; without it a new word
    // would be appended to the previous one.
    word = Buffer(Data(bufferStart, word.End()));
}

void WordLexeme::Lex(TokenRange range, ConstBuffer& buffer) {
    const std::uint8_t* first = buffer.Cursor();
    const std::uint8_t* last = first;
    while (last != buffer.End() && wordBytes.Contains(*last))
        ++last;
    const ConstData run(first, last);
    // A run that reaches the end of the chunk may continue in the next one, so it can't be
    // reported yet.
    const bool wordGoesOn = last == buffer.End();
    const TokenPosition end = range.second + run.Size();
    buffer.Skip(run.Size());
    // A non-empty buffer means that an earlier chunk began this word. With "ab" then " ", the
    // second run is empty, yet "ab" must still be sent from the buffer.
    if (wordGoesOn || filter || word.Cursor() != bufferStart) {
        Collect(run);
        if (!wordGoesOn) SendBuffer(TokenRange{range.first, end});
        return;
    }
    acceptor.AcceptWord(TokenRange{range.first, end}, run);
}

void WordLexeme::End(TokenRange range) {
    SendBuffer(range);
}

void WordLexeme::Collect(ConstData bytes) {
    if (!filter) {
        word << bytes;
        return;
    }
    ConstBuffer in(bytes);
    (*filter)(in, word);
}

void WordLexeme::SendBuffer(TokenRange range) {
    // A full buffer can't tell an exact fit from dropped bytes, so both count as overflow: with 4
    // bytes, "abc" is delivered and "abcd" is not.
    if (word.IsFull()) {
        acceptor.AcceptWordOverflow(range);
        return;
    }
    acceptor.AcceptWord(range, ConstData(bufferStart, word.Cursor()));
}

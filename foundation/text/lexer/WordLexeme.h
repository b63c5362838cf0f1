// WordLexeme: a run of bytes of a set (letters, say) reported as one word. A word that lies whole
// inside one chunk and needs no filtering is handed over straight from the chunk, whatever its
// length. Otherwise the word is collected in a buffer that the owner supplies, through the
// optional filter (lower-casing, for example); a word that fills the buffer is reported as an
// overflow, so a buffer of k bytes delivers words of at most k - 1 bytes.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/DataFilter.h"
#include "foundation/text/lexer/Lexeme.h"
#include "foundation/text/lexer/LexemeAcceptors.h"

#include <cstdint>

class WordLexeme : public Lexeme {
public:
    // `wordBuffer` must outlive the lexeme.
    WordLexeme(const ByteSet& wordBytes, Data wordBuffer, WordLexemeAcceptor& acceptor);
    // Every byte of a word passes through `filter` into the buffer; the filter must outlive the
    // lexeme.
    WordLexeme(const ByteSet& wordBytes, Data wordBuffer, DataFilter& filter,
               WordLexemeAcceptor& acceptor);

    void Start(TokenPosition position) override;
    void Lex(TokenRange range, ConstBuffer& buffer) override;
    void End(TokenRange range) override;

private:
    // Appends bytes to the word buffer; what does not fit is dropped.
    void Collect(ConstData bytes);
    // Reports the collected word, or an overflow when it filled the buffer.
    void SendBuffer(TokenRange range);

    ByteSet wordBytes;
    Buffer word;
    std::uint8_t* bufferStart;
    WordLexemeAcceptor& acceptor;
    DataFilter* filter = nullptr;
};

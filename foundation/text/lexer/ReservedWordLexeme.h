// ReservedWordLexeme<T>: a word lexeme that looks every word up in a token table and reports it
// as a reserved word with its value, or as an ordinary word. With the ASCII lower-casing filter
// the lookup ignores case, since table words are lower case. Words taken straight from a chunk
// (no filter) are looked up as they stand.
#pragma once

#include "foundation/core/bytes/TokenTable.h"
#include "foundation/text/lexer/LexemeAcceptors.h"
#include "foundation/text/lexer/WordLexeme.h"

template <class T>
class ReservedWordLexeme : public WordLexeme, public WordLexemeAcceptor {
public:
    ReservedWordLexeme(const ByteSet& wordBytes, Data wordBuffer, ReservedWordAcceptor<T>& acceptor,
                       const TokenTable<T>& reservedWords)
        : WordLexeme(wordBytes, wordBuffer, static_cast<WordLexemeAcceptor&>(*this)),
          acceptor(acceptor), reservedWords(reservedWords) {}
    ReservedWordLexeme(const ByteSet& wordBytes, Data wordBuffer, DataFilter& filter,
                       ReservedWordAcceptor<T>& acceptor, const TokenTable<T>& reservedWords)
        : WordLexeme(wordBytes, wordBuffer, filter, static_cast<WordLexemeAcceptor&>(*this)),
          acceptor(acceptor), reservedWords(reservedWords) {}

    void AcceptWord(TokenRange range, ConstData word) override {
        if (const T* value = reservedWords.LookFor(word)) {
            acceptor.AcceptReservedWord(range, *value);
            return;
        }
        acceptor.AcceptOrdinaryWord(range, word);
    }
    void AcceptWordOverflow(TokenRange range) override { acceptor.AcceptWordOverflow(range); }

private:
    ReservedWordAcceptor<T>& acceptor;
    TokenTable<T> reservedWords;
};

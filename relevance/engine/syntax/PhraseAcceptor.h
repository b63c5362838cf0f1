// PhraseAcceptor<T>: what a phrase lexeme delivers. The words of a phrase arrive in small letters
// as an alternation of ordinary phrases (words joined by single blanks) and reserved phrases
// (their table value), in text order; plus the two ways a phrase can be too long.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/lexer/Lexeme.h"

template <class T>
class PhraseAcceptor {
public:
    virtual ~PhraseAcceptor() = default;
    virtual void AcceptReservedPhrase(T value) = 0;
    // `text` is valid only during the call.
    virtual void AcceptOrdinaryPhrase(ConstData text) = 0;
    // The undelivered words of a phrase filled the phrase buffer.
    virtual void AcceptPhraseOverflow() = 0;
    // A word filled the word buffer.
    virtual void AcceptWordOverflow(TokenRange range) = 0;
};

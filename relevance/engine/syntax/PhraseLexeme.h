// PhraseLexeme<T>: a run of words separated by white space, read as one token and cut by a
// PhraseMaker into ordinary and reserved phrases. A word starts with a letter or "_" and goes on
// over the word-body bytes (for relevance: letters, digits, "_" and the apostrophe); it is
// lower-cased into a word buffer on the way, so a word of the buffer's size or longer is
// reported as an overflow. Any byte that neither starts a word nor is white space ends the
// phrase and is left for the next token.
#pragma once

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/bytes/TokenTable.h"
#include "foundation/text/lexer/IgnoredTextLexeme.h"
#include "foundation/text/lexer/StagedLexeme.h"
#include "foundation/text/lexer/WordLexeme.h"
#include "relevance/engine/syntax/PhraseAcceptor.h"
#include "relevance/engine/syntax/PhraseMaker.h"

#include <cstdint>

template <class T>
class PhraseLexeme : public StagedLexeme {
public:
    // Words of wordBufferSize bytes or more overflow.
    static constexpr std::uint32_t wordBufferSize = 64;

    // The tables must outlive the lexeme.
    PhraseLexeme(PhraseAcceptor<T>& acceptor, const ByteSet& wordBody,
                 const TokenTable<T>& reservedPhrases,
                 const TokenTable<std::uint32_t>& ignoredWords)
        : wordStart(Ascii::Alphabetic_()), whiteSpace(Ascii::WhiteSpace()),
          phraseMaker(acceptor, reservedPhrases, ignoredWords),
          wordLexeme(wordBody, Data(word, word + wordBufferSize), Ascii::LowerCase(), phraseMaker),
          whiteSpaceLexeme(whiteSpace) {}

    void Start(TokenPosition position) override {
        StagedLexeme::Start(position);
        phraseMaker.Start();
    }
    void End(TokenRange range) override {
        StagedLexeme::End(range);
        phraseMaker.End();
    }

protected:
    Lexeme* NextLexeme(TokenRange, std::uint8_t nextByte) override {
        if (wordStart.Contains(nextByte)) return &wordLexeme;
        if (whiteSpace.Contains(nextByte)) return &whiteSpaceLexeme;
        phraseMaker.End();
        return nullptr;
    }

private:
    ByteSet wordStart;
    ByteSet whiteSpace;
    std::uint8_t word[wordBufferSize];
    PhraseMaker<T> phraseMaker;
    WordLexeme wordLexeme;
    IgnoredTextLexeme whiteSpaceLexeme;
};

// PhraseMaker<T>: turns the words of a phrase into ordinary and reserved phrases. Reserved
// phrases are runs of whole words listed in a token table, each entry ending with one blank ("is
// not equal to "); at every position the longest reserved phrase wins, and the words between
// reserved phrases form ordinary phrases. Ignored words ("a", "the") are dropped wherever they
// stand. Matching is incremental: a word is examined as it arrives, and words that only begin
// longer reserved phrases wait in the phrase buffer until a later word or the end of the phrase
// decides them.
//
// The phrase buffer holds the undelivered words, each followed by one blank: first the ordinary
// words collected since the last reserved phrase (`ordinaryLength` bytes), then the words not
// yet decided. The search cursor has examined the bytes after the ordinary part; the match
// cursor holds the longest complete reserved phrase found there so far, or is reset.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/TokenTable.h"
#include "foundation/text/lexer/LexemeAcceptors.h"
#include "relevance/engine/syntax/PhraseAcceptor.h"
#include "relevance/engine/syntax/TokenTableCursor.h"

#include <cstdint>
#include <cstring>

template <class T>
class PhraseMaker : public WordLexemeAcceptor {
public:
    // The bytes the phrase buffer holds; undelivered words that reach it overflow the phrase.
    static constexpr std::uint32_t phraseBufferSize = 512;

    // The tables must outlive the maker.
    PhraseMaker(PhraseAcceptor<T>& acceptor, const TokenTable<T>& reservedPhrases,
                const TokenTable<std::uint32_t>& ignoredWords)
        : acceptor(acceptor), ignoredWords(ignoredWords), searchCursor(reservedPhrases),
          matchCursor(reservedPhrases) {}

    // A new phrase begins.
    void Start() {
        filled = 0;
        ordinaryLength = 0;
        searchCursor.Reset();
        matchCursor.Reset();
    }

    // A word of the phrase, in small letters.
    void AcceptWord(TokenRange, ConstData word) override {
        if (ignoredWords.LookFor(word)) return;
        if (filled + word.Size() + 1 >= phraseBufferSize) {
            acceptor.AcceptPhraseOverflow();
            return;
        }
        std::uint8_t* at = phrase + filled;
        Data(at, phrase + phraseBufferSize) << word;
        at[word.Size()] = ' ';
        filled += word.Size() + 1;
        Examine(ConstData(at, phrase + filled));
        ExamineLeftoverWords();
    }
    void AcceptWordOverflow(TokenRange range) override { acceptor.AcceptWordOverflow(range); }

    // The phrase has ended: settles the undecided words and delivers the rest.
    void End() {
        while (searchCursor.Depth() != 0) {
            if (HoldsMatch()) {
                FlushReservedPhrase();
            } else {
                IncreaseOrdinaryLength();
            }
            ExamineLeftoverWords();
        }
        SendOrdinaryPhrase();
        filled = 0;
        ordinaryLength = 0;
    }

private:
    // Advances the search over `text` (a word and its blank) and acts on what it finds.
    void Examine(ConstData text) {
        searchCursor.LookFor(text);
        if (searchCursor.IsEmpty()) {
            if (HoldsMatch()) {
                FlushReservedPhrase();
            } else {
                IncreaseOrdinaryLength();
            }
            return;
        }
        if (!searchCursor.ExactMatch()) return; // a longer reserved phrase may still come
        if (!HoldsMatch()) SendOrdinaryPhrase();
        matchCursor = searchCursor;
        if (searchCursor.CandidateCount() == 1) FlushReservedPhrase();
    }

    // Delivers the match and drops it, and the ordinary words before it, from the buffer.
    void FlushReservedPhrase() {
        acceptor.AcceptReservedPhrase(matchCursor.Value());
        const std::uint32_t delivered = ordinaryLength + matchCursor.Depth();
        std::memmove(phrase, phrase + delivered, filled - delivered);
        filled -= delivered;
        ordinaryLength = 0;
        searchCursor.Reset();
        matchCursor.Reset();
    }

    // Delivers the ordinary words, if any, without their last blank; the flush that follows
    // drops them from the buffer.
    void SendOrdinaryPhrase() {
        if (ordinaryLength == 0) return;
        acceptor.AcceptOrdinaryPhrase(ConstData(phrase, phrase + ordinaryLength - 1));
    }

    // The first undecided word becomes ordinary; the search starts again after it.
    void IncreaseOrdinaryLength() {
        ordinaryLength += WordLength(ordinaryLength) + 1;
        searchCursor.Reset();
    }

    // Examines the words of the buffer that the search has not seen yet.
    void ExamineLeftoverWords() {
        while (ExaminedLength() < filled) {
            const std::uint32_t start = ExaminedLength();
            Examine(ConstData(phrase + start, phrase + start + WordLength(start) + 1));
        }
    }

    // Whether a complete reserved phrase has been found after the ordinary words.
    bool HoldsMatch() const { return matchCursor.ExactMatch(); }

    std::uint32_t ExaminedLength() const { return ordinaryLength + searchCursor.Depth(); }

    // The length of the word that starts at `offset`, without its blank.
    std::uint32_t WordLength(std::uint32_t offset) const {
        const void* blank = std::memchr(phrase + offset, ' ', filled - offset);
        return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(blank) - phrase) -
               offset;
    }

    PhraseAcceptor<T>& acceptor;
    TokenTable<std::uint32_t> ignoredWords;
    std::uint8_t phrase[phraseBufferSize];
    std::uint32_t filled = 0;
    TokenTableCursor<T> searchCursor;
    TokenTableCursor<T> matchCursor;
    std::uint32_t ordinaryLength = 0;
};

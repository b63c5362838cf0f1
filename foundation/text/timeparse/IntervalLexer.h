// IntervalLexer: cuts interval text into the tokens of the interval language: the words "day"
// and "days" (any case; other words of up to four letters are ordinary words, longer ones
// overflow), decimal numbers with at most one point, and single characters.
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/bytes/TokenTable.h"
#include "foundation/text/lexer/FloatingPointNumeralLexeme.h"
#include "foundation/text/timeparse/IntervalLanguage.h"
#include "foundation/text/timeparse/IntervalLexemeAcceptor.h"
#include "foundation/text/timeparse/LanguageLexer.h"

class IntervalLexer
    : public LanguageLexer<IntervalLanguage::PartOfSpeech, 5, FloatingPointNumeralLexeme> {
public:
    // `acceptor` must outlive the lexer.
    explicit IntervalLexer(IntervalLexemeAcceptor& acceptor);

    // "day" and "days", both the day word; the closing entry is the sentence symbol.
    static const TokenTable<IntervalLanguage::PartOfSpeech>& ReservedWords();
    // The bytes that start a number: '0' to '9' and '.'.
    static const ByteSet& NumericWithPeriod();
};

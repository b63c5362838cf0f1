// IntervalLexer: cuts interval text into the tokens of the interval language: the words "day"
// and "days" (any case; other words of up to four letters are ordinary words, longer ones
// overflow), decimal numbers with at most one point, and single characters.
#pragma once

#include "foundation/bytes/ByteSet.h"
#include "foundation/lexer/FloatingPointNumeralLexeme.h"
#include "foundation/lexer/TokenTable.h"
#include "foundation/timeparse/IntervalLanguage.h"
#include "foundation/timeparse/IntervalLexemeAcceptor.h"
#include "foundation/timeparse/LanguageLexer.h"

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

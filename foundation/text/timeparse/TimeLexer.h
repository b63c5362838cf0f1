// TimeLexer: cuts mail-header date and time text into the tokens of the time language: weekday,
// month and zone words (of up to three letters, any case), runs of digits classified by their
// length, and single characters.
#pragma once

#include "foundation/core/bytes/TokenTable.h"
#include "foundation/text/lexer/TimeNumeralLexeme.h"
#include "foundation/text/timeparse/LanguageLexer.h"
#include "foundation/text/timeparse/TimeLanguage.h"
#include "foundation/text/timeparse/TimeLexemeAcceptor.h"

class TimeLexer : public LanguageLexer<TimeParsingAction, 4, TimeNumeralLexeme> {
public:
    // `acceptor` must outlive the lexer.
    explicit TimeLexer(TimeLexemeAcceptor& acceptor);

    // The 54 reserved words, lower case and sorted bytewise: "sun" .. "sat" (weekday 0 .. 6),
    // "jan" .. "dec" (month 1 .. 12), the zone names with their offsets in seconds east of UTC,
    // and the military letters "a" .. "z" but "j". The closing entry is the sentence symbol
    // with value 0. Built once, on first use.
    static const TokenTable<TimeParsingAction>& ReservedWords();
};

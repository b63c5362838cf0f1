// TimeLexemeAcceptor: everything the time lexer reports, in one interface: reserved and other
// words, runs of digits by their length, single characters and the end of the text.
#pragma once

#include "foundation/text/lexer/LexemeAcceptors.h"
#include "foundation/text/timeparse/TimeLanguage.h"

class TimeLexemeAcceptor : public ReservedWordAcceptor<TimeParsingAction>,
                           public TimeNumeralLexemeAcceptor,
                           public CharacterLexemeAcceptor,
                           public EndLexemeAcceptor {};

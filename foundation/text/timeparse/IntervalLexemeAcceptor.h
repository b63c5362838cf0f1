// IntervalLexemeAcceptor: everything the interval lexer reports, in one interface: reserved and
// other words, numbers, single characters and the end of the text.
#pragma once

#include "foundation/text/lexer/LexemeAcceptors.h"
#include "foundation/text/timeparse/IntervalLanguage.h"

class IntervalLexemeAcceptor : public ReservedWordAcceptor<IntervalLanguage::PartOfSpeech>,
                               public FloatingPointNumeralLexemeAcceptor,
                               public CharacterLexemeAcceptor,
                               public EndLexemeAcceptor {};

// GuardLexemeAcceptor: everything the relevance lexer reports, in text order: phrases, operators,
// quoted strings, numerals, stray characters, unfinished comments, and the start and end of the
// text. The lexer throws nothing for bad text; it reports it here, and the acceptor (the relevance
// parser) decides by throwing. Byte ranges count from the start of the text; byte views are valid
// only during the call.
#pragma once

#include "foundation/text/lexer/LexemeAcceptors.h"
#include "relevance/engine/syntax/GuardCommentLexeme.h"
#include "relevance/engine/syntax/GuardStringLexeme.h"
#include "relevance/engine/syntax/OperatorLexeme.h"
#include "relevance/engine/syntax/PhraseAcceptor.h"

class GuardParsingAction;

class GuardLexemeAcceptor : public PhraseAcceptor<const GuardParsingAction*>,
                            public OperatorLexemeAcceptor<const GuardParsingAction*>,
                            public GuardStringLexemeAcceptor,
                            public NumeralLexemeAcceptor,
                            public CharacterLexemeAcceptor,
                            public GuardCommentLexemeAcceptor,
                            public EndLexemeAcceptor {};

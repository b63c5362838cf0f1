// ManyVersionLexer: cuts the text of a multi-part version into numerals, commas and white space;
// the first byte that is none of these starts a text token that takes the rest of the stream.
#pragma once

#include "foundation/text/lexer/CharacterLexeme.h"
#include "foundation/text/lexer/IgnoredTextLexeme.h"
#include "foundation/text/lexer/Lexer.h"
#include "foundation/text/lexer/NumeralLexeme.h"
#include "foundation/text/versions/TextLexeme.h"

class ManyVersionLexer : public Lexer {
public:
    ManyVersionLexer(NumeralLexemeAcceptor& numerals, CharacterLexemeAcceptor& commas,
                     TextLexemeAcceptor& rest, EndLexemeAcceptor& end);

protected:
    Lexeme& ChooseLexeme(std::uint8_t firstByte) override;

private:
    CharacterLexeme comma;
    NumeralLexeme numeral;
    IgnoredTextLexeme whiteSpace;
    TextLexeme text;
};

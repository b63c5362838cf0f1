// The choice of lexeme for each token of a version text.
#include "foundation/text/versions/ManyVersionLexer.h"

#include "foundation/core/bytes/Ascii.h"

ManyVersionLexer::ManyVersionLexer(NumeralLexemeAcceptor& numerals, CharacterLexemeAcceptor& commas,
                                   TextLexemeAcceptor& rest, EndLexemeAcceptor& end)
    : Lexer(end), comma(commas), numeral(numerals), whiteSpace(Ascii::WhiteSpace()),
      text(ByteSet::All(), rest) {}

Lexeme& ManyVersionLexer::ChooseLexeme(std::uint8_t firstByte) {
    if (firstByte == ',') return comma;
    if (Ascii::Numeric().Contains(firstByte)) return numeral;
    if (Ascii::WhiteSpace().Contains(firstByte)) return whiteSpace;
    return text;
}

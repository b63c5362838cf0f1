// Hexadecimal digits accumulated into 64 bits with an overflow check before every step.
#include "relevance/engine/syntax/HexNumeralLexeme.h"

#include "foundation/bytes/Ascii.h"

#include <limits>

void HexNumeralLexeme::Start(TokenPosition) {
    value = 0;
    overflow = false;
}

void HexNumeralLexeme::Lex(TokenRange range, ConstBuffer& buffer) {
    const std::uint8_t* first = buffer.Cursor();
    while (!buffer.IsEmpty()) {
        const std::uint8_t byte = *buffer.Cursor();
        if (!Ascii::HexDigits().Contains(byte)) {
            Deliver(TokenRange{range.first, CursorPosition(buffer, range.second, first)});
            return;
        }
        const std::uint64_t digit = Ascii::HexDigitValue(byte);
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) >> 4) {
            overflow = true;
        } else if (!overflow) {
            value = value * 16 + digit;
        }
        buffer.Skip(1);
    }
}

void HexNumeralLexeme::End(TokenRange range) {
    Deliver(range);
}

void HexNumeralLexeme::Deliver(TokenRange range) {
    if (overflow) {
        acceptor.AcceptNumeralOverflow(range);
    } else {
        acceptor.AcceptNumeral(range, value);
    }
}

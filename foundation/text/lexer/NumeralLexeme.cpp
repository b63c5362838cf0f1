// Decimal digits accumulated into 64 bits with an overflow check before every step.
#include "foundation/lexer/NumeralLexeme.h"

#include <limits>

void NumeralLexeme::Start(TokenPosition) {
    value = 0;
    overflow = false;
}

void NumeralLexeme::Lex(TokenRange range, ConstBuffer& buffer) {
    const std::uint8_t* first = buffer.Cursor();
    while (!buffer.IsEmpty()) {
        const std::uint8_t byte = *buffer.Cursor();
        if (byte < '0' || byte > '9') {
            Deliver(TokenRange{range.first, CursorPosition(buffer, range.second, first)});
            return;
        }
        const unsigned digit = byte - '0';
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            overflow = true;
        } else {
            value = value * 10 + digit;
        }
        buffer.Skip(1);
    }
}

void NumeralLexeme::End(TokenRange range) {
    Deliver(range);
}

void NumeralLexeme::Deliver(TokenRange range) {
    if (overflow) {
        acceptor.AcceptNumeralOverflow(range);
    } else {
        acceptor.AcceptNumeral(range, value);
    }
}

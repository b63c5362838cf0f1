// Digits before the point scale the value by ten; digits after it add ever smaller place values.
// The arithmetic order is fixed so that every reader of these numerals gets the same doubles.
#include "foundation/text/lexer/FloatingPointNumeralLexeme.h"

void FloatingPointNumeralLexeme::Start(TokenPosition) {
    value = 0;
    placeValue = 1;
    pointSeen = false;
}

void FloatingPointNumeralLexeme::Lex(TokenRange, ConstBuffer& buffer) {
    while (!buffer.IsEmpty()) {
        const std::uint8_t byte = *buffer.Cursor();
        if (byte >= '0' && byte <= '9') {
            const double digit = byte - '0';
            if (pointSeen) {
                placeValue /= 10;
                value += placeValue * digit;
            } else {
                value = value * 10 + digit;
            }
        } else if (byte == '.' && !pointSeen) {
            pointSeen = true;
            placeValue = 1;
        } else {
            acceptor.AcceptNumeral(value);
            return;
        }
        buffer.Skip(1);
    }
}

void FloatingPointNumeralLexeme::End(TokenRange) {
    acceptor.AcceptNumeral(value);
}

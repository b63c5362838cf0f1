// Counting digits; the count stops at its maximum so that no run, however long, looks short.
#include "foundation/text/lexer/TimeNumeralLexeme.h"

#include <limits>

// Both fields carry over from chunk to chunk, so only this reset separates one run from the next.
void TimeNumeralLexeme::Start(TokenPosition) {
    value = 0;
    count = 0;
}

void TimeNumeralLexeme::Lex(TokenRange, ConstBuffer& buffer) {
    while (!buffer.IsEmpty()) {
        const std::uint8_t byte = *buffer.Cursor();
        if (byte < '0' || byte > '9') {
            // The ending byte stays unread; if it is the first byte of the token, count is still 0
            // and the run is reported as other.
            Deliver();
            return;
        }
        if (count != std::numeric_limits<std::uint32_t>::max()) {
            ++count;
            // Leading zeros count towards the length: "0005" reaches Deliver as count 4 with value
            // 5.
            value = value * 10U + static_cast<std::uint32_t>(byte - '0');
        }
        buffer.Skip(1);
    }
}

void TimeNumeralLexeme::End(TokenRange) {
    Deliver();
}

void TimeNumeralLexeme::Deliver() {
    switch (count) {
    case 1:
        acceptor.AcceptOneDigit(value);
        break;
    case 2:
        acceptor.AcceptTwoDigits(value);
        break;
    case 3:
        acceptor.AcceptThreeDigits(value);
        break;
    case 4:
        acceptor.AcceptFourDigits(value);
        break;
    default:
        acceptor.AcceptOtherNumeral();
        break;
    }
}

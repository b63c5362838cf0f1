// Digits accumulated into 64 bits with an overflow check before every step.
#include "foundation/text/lexer/NumeralLexeme.h"

#include <limits>

namespace {

// The value of `byte` as a digit of `radix` (10 or 16), or -1 when it is none.
constexpr int DigitValue(std::uint8_t byte, unsigned radix) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (radix != 16) return -1;
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

} // namespace

template <unsigned Radix>
void RadixNumeralLexeme<Radix>::Start(TokenPosition) {
    value = 0;
    overflow = false;
}

template <unsigned Radix>
void RadixNumeralLexeme<Radix>::Lex(TokenRange range, ConstBuffer& buffer) {
    const std::uint8_t* first = buffer.Cursor();
    while (!buffer.IsEmpty()) {
        const int digit = DigitValue(*buffer.Cursor(), Radix);
        if (digit < 0) {
            Deliver(TokenRange{range.first, CursorPosition(buffer, range.second, first)});
            return;
        }
        const auto step = static_cast<std::uint64_t>(digit);
        if (value > (std::numeric_limits<std::uint64_t>::max() - step) / Radix) {
            overflow = true;
        } else if (!overflow) {
            value = value * Radix + step;
        }
        buffer.Skip(1);
    }
}

template <unsigned Radix>
void RadixNumeralLexeme<Radix>::End(TokenRange range) {
    Deliver(range);
}

template <unsigned Radix>
void RadixNumeralLexeme<Radix>::Deliver(TokenRange range) {
    if (overflow) {
        acceptor.AcceptNumeralOverflow(range);
    } else {
        acceptor.AcceptNumeral(range, value);
    }
}

template class RadixNumeralLexeme<10>;
template class RadixNumeralLexeme<16>;

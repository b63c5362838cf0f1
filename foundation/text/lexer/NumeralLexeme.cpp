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
    const std::uint8_t* const first = buffer.Cursor();
    const std::uint8_t* const end = buffer.End();
    const std::uint8_t* at = first;
    // The value in a local while the digits last; once overflowed it stays as it was.
    std::uint64_t sum = value;
    bool over = overflow;
    for (; at < end; ++at) {
        const int digit = DigitValue(*at, Radix);
        if (digit < 0) break;
        const auto step = static_cast<std::uint64_t>(digit);
        if (sum > (std::numeric_limits<std::uint64_t>::max() - step) / Radix) {
            over = true;
        } else if (!over) {
            sum = sum * Radix + step;
        }
    }
    value = sum;
    overflow = over;
    buffer.Skip(static_cast<std::uint32_t>(at - first));
    if (at < end) Deliver(TokenRange{range.first, CursorPosition(buffer, range.second, first)});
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

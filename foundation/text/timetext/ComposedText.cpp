// Decimal pieces for the time printers.
#include "foundation/text/timetext/ComposedText.h"

#include "foundation/text/numerals/Numeral.h"

void PutDecimal(Buffer& out, std::uint64_t value, std::uint32_t minimumDigits) {
    Numeral digits(value, 10);
    digits.PadTo(minimumDigits);
    out << digits.Text();
}

// Fuzz target: arbitrary bytes as floating-point text. The reader gives a value with a resolution
// or fails with NotAFloatingPoint; never anything else. A value read is written back with the
// precision the text expressed and at full precision (each at most 24 characters), and each text
// reads back to the value, within the resolution that text expresses or, for a value of more than
// fifteen significant digits, within a unit of the fifteenth.
#include "foundation/text/floattext/FloatingPointText.h"
#include "foundation/text/floattext/ReadAsciiFloatingPoint.h"
#include "fuzz/targets/FuzzSupport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void RequireReadsBack(const FloatingPointText& text, double value) {
    const ReadAsciiFloatingPoint_Result reread = ReadAsciiFloatingPoint(ConstData(text));
    if (std::isnan(value)) {
        Fuzz::Require(std::isnan(reread.value));
    } else if (std::isinf(value)) {
        Fuzz::Require(reread.value == value);
    } else {
        // A text holds at most fifteen significant digits, and a fraction left below the last one
        // raises it: a value with more digits reads back within a unit of the fifteenth.
        const double fifteenthDigit = std::fabs(value) * 1e-14;
        Fuzz::Require(std::fabs(reread.value - value) <=
                      std::max(reread.resolution, fifteenthDigit));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadAsciiFloatingPoint_Result read;
    try {
        read = ReadAsciiFloatingPoint(ConstData(data, size));
    } catch (const NotAFloatingPoint&) {
        return 0;
    }
    RequireReadsBack(MakeAsciiFloatingPoint(read.value, read.resolution), read.value);
    RequireReadsBack(MakeAsciiFloatingPoint(read.value), read.value);
    return 0;
}

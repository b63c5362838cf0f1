// Reading decimal text into a double together with the precision the text expressed: "1200"
// is 1200 to the nearest 100, "1200.0" to the nearest 0.1, "12e3" to the nearest 1000. The
// words "inf", "infinity" and "nan" (any letter case, the first two with an optional sign) give
// the non-finite values.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>

// The text given to ReadAsciiFloatingPoint is not a number.
class NotAFloatingPoint : public DebuggableException {};

struct ReadAsciiFloatingPoint_Result {
    // Bits of `status`.
    static constexpr std::uint32_t inexact = 1;   // set with either of the two below
    static constexpr std::uint32_t underflow = 4; // non-zero digits gave zero or a subnormal
    static constexpr std::uint32_t overflow = 8;  // the text is beyond the double range

    double value = 0;
    // The smallest step the text could express, never below the spacing of doubles at the value.
    double resolution = 0;
    std::uint32_t status = 0;
};

// Reads the text: spaces, an optional sign, integer digits, optionally '.' and fraction digits,
// optionally 'e' or 'E' and an exponent (spaces, optional sign, digits). Spaces between digits
// are skipped ("1 000" is 1000). The value is the double nearest to the decimal number the text
// denotes. A text holding an 'n' or 'N' is read as one of the words (ReadAsciiNonfinite). Throws
// NotAFloatingPoint for text without digits, an exponent without digits, a stray byte, or a
// word that is not one of the three.
ReadAsciiFloatingPoint_Result ReadAsciiFloatingPoint(ConstData text);

// The word forms alone: "nan", "inf" or "infinity" surrounded by spaces, or a sign followed by
// "inf" or "infinity". Resolution 1.0, status 0. Throws NotAFloatingPoint for anything else.
ReadAsciiFloatingPoint_Result ReadAsciiNonfinite(ConstData text);

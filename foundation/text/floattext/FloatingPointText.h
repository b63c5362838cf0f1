// Writing doubles as ASCII text that carries their precision: a value is written with as many
// digits as a given resolution (or the double's own spacing) justifies, in standard notation
// ("2.46", "-0.000") or scientific notation ("1.50000000000000e+30"). Non-finite values are
// written as "+infinity", "-infinity" and "NaN". Every text is at most 24 characters.
//
// The reader of these texts is ReadAsciiFloatingPoint.h.
#pragma once

#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/core/exceptions/DebuggableException.h"

// Standard notation was asked for a value of 10^15 or more, which it cannot write within its
// fifteen significant digits.
class TooLargeForStandardNotation : public DebuggableException {};

using FloatingPointText = USAsciiStringOfCapacity<24>;

// The general writer: standard notation when the value and the resolution fit it (below 10^15
// and a last digit no further right than 10^-22), scientific notation otherwise. The value is
// written down to the decimal position LastSignificantDigit(value, resolution) gives.
FloatingPointText MakeAsciiFloatingPoint(double value, double resolution);
// The shortest form at full precision: MakeAsciiFloatingPoint(value, MaxSignificance()) with the
// trailing zeros of a fraction removed, and the '.' too when nothing follows it ("100", "2.5").
FloatingPointText MakeAsciiFloatingPoint(double value);

// The value without exponent. A value that rounds to nothing at the resolution's position is
// "0" (with as many zeros after a '.' as the position asks, at most 15); zero is "0.0". Throws
// TooLargeForStandardNotation for values of 10^15 or more.
FloatingPointText StandardNotation(double value, double resolution);
// Standard notation of value / 10^n followed by "e+n" or "e-n", where n is the larger of the
// resolution's position and the value's decimal exponent; zero is "0.0".
FloatingPointText ScientificNotation(double value, double resolution);

// "+infinity", "-infinity" or "NaN"; only for values that are not finite.
FloatingPointText NonfiniteText(double value);

// The spacing of doubles at |value|: |value| minus the next smaller double, but at least the
// smallest normal double (2^-1022).
double Resolution(double value);
// The decimal position of the last digit worth writing (0 for units, -2 for hundredths): the
// floor of log10(g / 0.95), g being the larger of Resolution(value) and `resolution`.
long LastSignificantDigit(double value, double resolution);
// 1e-15: the resolution of "full precision".
double MaxSignificance();

// The floating-point writers. A value is written down to the decimal position of its last
// significant digit, at most fifteen significant digits, in a fixed room of 24 characters.
#include "foundation/text/floattext/FloatingPointText.h"

#include "foundation/core/bytes/Buffer.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Decimal positions are kept within ±limit: every position beyond the double range (10^±308)
// behaves alike, and the exponent of a scientific text keeps at most three digits.
constexpr long kPositionLimit = 400;
// Standard notation shows at most fifteen significant digits: up to 10^14 in the integer part.
constexpr long kLargestStandardExponent = 14;
constexpr long kSignificantDigits = 15;

constexpr std::array<std::uint64_t, kSignificantDigits + 1> kPowersOfTen = [] {
    std::array<std::uint64_t, kSignificantDigits + 1> powers{};
    std::uint64_t power = 1;
    for (auto& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// The text under construction; a result longer than the room throws
// ConstDataCapacityExceeded instead of being cut.
class TextBuilder {
public:
    TextBuilder() = default;
    TextBuilder(const TextBuilder&) = delete;
    TextBuilder& operator=(const TextBuilder&) = delete;

    TextBuilder& operator<<(ConstData piece) {
        if (piece.Size() > out_.RoomSize()) throw ConstDataCapacityExceeded();
        out_ << piece;
        return *this;
    }
    FloatingPointText Text() const { return FloatingPointText(out_.Filled()); }

private:
    std::uint8_t room_[FloatingPointText::capacity];
    BufferMaster out_{Data(room_, room_ + FloatingPointText::capacity)};
};

long ClampedFloor(double position) {
    if (std::isnan(position)) return kPositionLimit;
    position = std::floor(position);
    if (position > kPositionLimit) return kPositionLimit;
    if (position < -kPositionLimit) return -kPositionLimit;
    return static_cast<long>(position);
}

double PowerOfTen(long position) {
    return std::pow(10.0, static_cast<double>(position));
}

// floor(log10(magnitude)) for a positive magnitude, so that 10^e <= magnitude < 10^(e+1).
// log10 rounds values just below a power of ten up to it (log10(999999999999999) is 15.0 as a
// double), so the estimate is checked against the powers on either side.
long DecimalExponent(double magnitude) {
    const long exponent = ClampedFloor(std::log10(magnitude));
    if (std::abs(exponent) == kPositionLimit) return exponent;
    if (PowerOfTen(exponent) > magnitude) return exponent - 1;
    if (PowerOfTen(exponent + 1) <= magnitude) return exponent + 1;
    return exponent;
}

// The magnitude is at most half a unit of the last significant position, so nothing is shown.
bool RoundsToNothing(double magnitude, long lastDigit) {
    return magnitude <= 0.5 * PowerOfTen(lastDigit);
}

// Standard notation writes this magnitude without throwing TooLargeForStandardNotation.
bool FitsStandardNotation(double magnitude, long lastDigit) {
    return RoundsToNothing(magnitude, lastDigit) ||
           DecimalExponent(magnitude) <= kLargestStandardExponent;
}

// The integer part, '.', and the fraction scaled to `fractionDigits` digits and rounded to the
// nearest (an exact half goes down); a fraction that rounds up to one carries into the integer.
void WriteFixed(TextBuilder& out, std::uint64_t integer, double fraction,
                std::uint32_t fractionDigits) {
    const std::uint64_t scale = kPowersOfTen[fractionDigits];
    const double scaled = fraction * static_cast<double>(scale);
    std::uint64_t digits = static_cast<std::uint64_t>(scaled);
    if (scaled - static_cast<double>(digits) > 0.5) ++digits;
    if (digits == scale) {
        ++integer;
        digits = 0;
    }
    out << MakeAsciiDecimalNumeral64(integer) << ConstData(".")
        << MakeAsciiDecimalNumeral64(digits, fractionDigits);
}

void WriteStandard(TextBuilder& out, double value, double resolution) {
    if (!std::isfinite(value)) {
        out << NonfiniteText(value);
        return;
    }
    if (value == 0) {
        out << ConstData("0.0");
        return;
    }
    if (value < 0) {
        out << ConstData("-");
        value = -value;
    }
    const long lastDigit = LastSignificantDigit(value, resolution);
    if (RoundsToNothing(value, lastDigit)) {
        out << ConstData("0");
        if (lastDigit < 0) {
            const auto zeros = static_cast<std::uint32_t>(std::min(-lastDigit, kSignificantDigits));
            out << ConstData(".") << MakeAsciiDecimalNumeral64(0, zeros);
        }
        return;
    }
    const long exponent = DecimalExponent(value);
    if (exponent > kLargestStandardExponent) throw TooLargeForStandardNotation();
    // The lowest position that fifteen significant digits reach, and the one written down to.
    const long reach =
        exponent >= 1 ? exponent - (kSignificantDigits - 1) : -(kSignificantDigits - 1);
    const long lowest = std::max(reach, lastDigit);
    std::uint64_t integer = static_cast<std::uint64_t>(value);
    const double fraction = value - static_cast<double>(integer);
    if (lowest < 0 && fraction != 0) {
        WriteFixed(out, integer, fraction, static_cast<std::uint32_t>(-lowest));
        return;
    }
    // No fraction digits are shown: the integer part is rounded to the nearest, an exact half
    // going down as it does for fraction digits.
    if (fraction > 0.5) ++integer;
    out << MakeAsciiDecimalNumeral64(integer) << ConstData(".0");
}

// A quotient by a power of ten (itself rounded) is off by an ulp or two: one that close to a
// whole number is that number, lest the error count as a fraction that raises the last digit.
double WithoutScalingError(double scaled) {
    const double whole = std::round(scaled);
    return std::fabs(scaled - whole) <= 4 * DBL_EPSILON * std::fabs(whole) ? whole : scaled;
}

void WriteScientific(TextBuilder& out, double value, double resolution) {
    if (!std::isfinite(value) || value == 0) {
        WriteStandard(out, value, resolution);
        return;
    }
    const double magnitude = std::fabs(value);
    const long exponent =
        std::max(LastSignificantDigit(magnitude, resolution), DecimalExponent(magnitude));
    const double scale = PowerOfTen(exponent);
    WriteStandard(out, WithoutScalingError(value / scale), resolution / scale);
    if (exponent == 0) return;
    out << ConstData(exponent < 0 ? "e-" : "e+")
        << MakeAsciiDecimalNumeral64(static_cast<std::uint64_t>(std::labs(exponent)));
}

// Drops the zeros at the end of a fraction, then a '.' left at the end.
ConstData WithoutTrailingFractionZeros(ConstData text) {
    const std::uint8_t* end = text.end();
    while (end > text.begin() && end[-1] == '0')
        --end;
    if (end > text.begin() && end[-1] == '.') --end;
    return ConstData(text.begin(), end);
}

} // namespace

FloatingPointText NonfiniteText(double value) {
    if (std::isnan(value)) return FloatingPointText(ConstData("NaN"));
    return FloatingPointText(value > 0 ? ConstData("+infinity") : ConstData("-infinity"));
}

double Resolution(double value) {
    const double magnitude = std::fabs(value);
    const double spacing = magnitude - std::nextafter(magnitude, -1.0);
    return spacing < DBL_MIN ? DBL_MIN : spacing;
}

long LastSignificantDigit(double value, double resolution) {
    double coarsest = Resolution(value);
    if (resolution > coarsest) coarsest = resolution;
    return ClampedFloor(std::log10(coarsest / 0.95));
}

double MaxSignificance() {
    return 1 / PowerOfTen(15);
}

FloatingPointText StandardNotation(double value, double resolution) {
    TextBuilder out;
    WriteStandard(out, value, resolution);
    return out.Text();
}

FloatingPointText ScientificNotation(double value, double resolution) {
    TextBuilder out;
    WriteScientific(out, value, resolution);
    return out.Text();
}

FloatingPointText MakeAsciiFloatingPoint(double value, double resolution) {
    if (!std::isfinite(value)) return NonfiniteText(value);
    const double magnitude = std::fabs(value);
    const long lastDigit = LastSignificantDigit(value, resolution);
    // Values of 10^15 and more up to 10^23 would be refused by standard notation; they are
    // written in scientific notation like larger ones.
    const bool standard =
        magnitude < 1e23 && -lastDigit < 23 && FitsStandardNotation(magnitude, lastDigit);
    return standard ? StandardNotation(value, resolution) : ScientificNotation(value, resolution);
}

FloatingPointText MakeAsciiFloatingPoint(double value) {
    FloatingPointText text = MakeAsciiFloatingPoint(value, MaxSignificance());
    const ConstData bytes = text.Bytes();
    if (!bytes.Contains('.') || bytes.Contains('e')) return text;
    return FloatingPointText(WithoutTrailingFractionZeros(bytes));
}

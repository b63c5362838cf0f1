// The floating-point reader. The text is taken apart into a sign, the mantissa's digits (integer
// and fraction) and a decimal exponent; the digits are then converted in one step to the nearest
// double, and the resolution follows from where the text's last digit stands.
#include "foundation/text/floattext/ReadAsciiFloatingPoint.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/floattext/FloatingPointText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace {

// Exponents beyond this magnitude give the same result (overflow or zero) for any mantissa a
// text can hold, so larger ones are not accumulated further.
constexpr long long kExponentLimit = 1000000000;

bool IsDigit(std::uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

ConstData WithoutLeadingSpaces(ConstData text) {
    const std::uint8_t* begin = text.begin();
    while (begin < text.end() && *begin == ' ')
        ++begin;
    return ConstData(begin, text.end());
}

// The text without spaces at both ends.
ConstData WithoutSpaces(ConstData text) {
    text = WithoutLeadingSpaces(text);
    const std::uint8_t* end = text.end();
    while (end > text.begin() && end[-1] == ' ')
        --end;
    return ConstData(text.begin(), end);
}

std::uint32_t DigitCount(ConstData text) {
    return static_cast<std::uint32_t>(std::count_if(text.begin(), text.end(), IsDigit));
}

std::uint32_t TrailingZeroes(const std::string& digits) {
    const auto last = digits.find_last_not_of('0');
    return static_cast<std::uint32_t>(last == std::string::npos ? digits.size()
                                                                : digits.size() - last - 1);
}

// Appends the digits of `text` to `digits`, skipping spaces; any other byte is an error.
void ReadDigits(ConstData text, std::string& digits) {
    for (std::uint8_t byte : text) {
        if (byte == ' ') continue;
        if (!IsDigit(byte)) throw NotAFloatingPoint();
        digits.push_back(static_cast<char>(byte));
    }
}

struct SignedDigits {
    bool negative = false;
    std::string digits;
};

// Leading spaces, an optional '-' or '+', then digits (possibly none).
SignedDigits ReadSignedDigits(ConstData text) {
    SignedDigits result;
    text = WithoutLeadingSpaces(text);
    if (!text.IsEmpty() && (text.Start()[0] == '-' || text.Start()[0] == '+')) {
        result.negative = text.Start()[0] == '-';
        text = ConstData(text.Start() + 1, text.End());
    }
    ReadDigits(text, result.digits);
    return result;
}

// The text after the 'e': it must hold a digit.
long long ReadExponent(ConstData text) {
    if (DigitCount(text) == 0) throw NotAFloatingPoint();
    const SignedDigits exponent = ReadSignedDigits(text);
    long long magnitude = 0;
    for (char digit : exponent.digits) {
        magnitude = magnitude * 10 + (digit - '0');
        if (magnitude >= kExponentLimit) {
            magnitude = kExponentLimit;
            break;
        }
    }
    return exponent.negative ? -magnitude : magnitude;
}

// The double nearest to digits × 10^exponent; beyond the double range, infinity or zero.
double NearestDouble(const std::string& digits, long long exponent) {
    const auto firstSignificant = digits.find_first_not_of('0');
    if (firstSignificant == std::string::npos) return 0.0;
    const std::string text = digits + 'e' + std::to_string(exponent);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // The decimal magnitude tells which end of the range was passed.
        const auto significantDigits = static_cast<long long>(digits.size() - firstSignificant);
        return exponent + significantDigits > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (error != std::errc() || end != text.data() + text.size()) throw NotAFloatingPoint();
    return value;
}

bool ReadInfinityWord(ConstData word) {
    return Ascii::EqualIgnoringCase(word, ConstData("inf")) ||
           Ascii::EqualIgnoringCase(word, ConstData("infinity"));
}

// "nan", "inf" or "infinity", any letter case.
double ReadNonfiniteWord(ConstData word) {
    if (Ascii::EqualIgnoringCase(word, ConstData("nan")))
        return std::numeric_limits<double>::quiet_NaN();
    if (ReadInfinityWord(word)) return std::numeric_limits<double>::infinity();
    throw NotAFloatingPoint();
}

} // namespace

ReadAsciiFloatingPoint_Result ReadAsciiNonfinite(ConstData text) {
    ReadAsciiFloatingPoint_Result result;
    result.resolution = 1.0;
    const ConstData rest = WithoutLeadingSpaces(text);
    if (!rest.IsEmpty() && (rest.Start()[0] == '-' || rest.Start()[0] == '+')) {
        if (!ReadInfinityWord(WithoutSpaces(ConstData(rest.Start() + 1, rest.End()))))
            throw NotAFloatingPoint();
        result.value = rest.Start()[0] == '-' ? -std::numeric_limits<double>::infinity()
                                              : std::numeric_limits<double>::infinity();
        return result;
    }
    result.value = ReadNonfiniteWord(WithoutSpaces(rest));
    return result;
}

ReadAsciiFloatingPoint_Result ReadAsciiFloatingPoint(ConstData text) {
    if (text.Contains('n') || text.Contains('N')) return ReadAsciiNonfinite(text);

    ConstData mantissa = text;
    long long exponent = 0;
    const std::uint32_t e = std::min(text.PositionOf('e'), text.PositionOf('E'));
    const bool hasExponent = e != ConstData::notFound;
    if (hasExponent) {
        exponent = ReadExponent(ConstData(text.Start() + e + 1, text.End()));
        mantissa = ConstData(text.Start(), text.Start() + e);
    }

    const std::uint32_t dot = mantissa.PositionOf('.');
    const bool hasDot = dot != ConstData::notFound;
    std::string fraction;
    if (hasDot) {
        ReadDigits(ConstData(mantissa.Start() + dot + 1, mantissa.End()), fraction);
        mantissa = ConstData(mantissa.Start(), mantissa.Start() + dot);
    }
    const SignedDigits integer = ReadSignedDigits(mantissa);
    if (integer.digits.empty() && fraction.empty()) throw NotAFloatingPoint();

    const std::string digits = integer.digits + fraction;
    const auto fractionDigits = static_cast<long long>(fraction.size());
    ReadAsciiFloatingPoint_Result result;
    result.value = NearestDouble(digits, exponent - fractionDigits);
    if (integer.negative) result.value = -result.value;

    // A plain integer text is as precise as its trailing zeros say ("1200": hundreds), but a
    // single digit always counts ("0": units).
    const long long lastPosition =
        hasDot || hasExponent
            ? exponent - fractionDigits
            : std::min<long long>(static_cast<long long>(integer.digits.size()) - 1,
                                  TrailingZeroes(integer.digits));
    result.resolution =
        std::max(std::pow(10.0, static_cast<double>(lastPosition)), Resolution(result.value));

    const bool nonZeroDigits = TrailingZeroes(digits) < digits.size();
    if (!std::isfinite(result.value)) {
        result.status = ReadAsciiFloatingPoint_Result::overflow;
    } else if (std::fpclassify(result.value) != FP_NORMAL && nonZeroDigits) {
        result.status = ReadAsciiFloatingPoint_Result::underflow;
    }
    if (result.status != 0) result.status |= ReadAsciiFloatingPoint_Result::inexact;
    return result;
}

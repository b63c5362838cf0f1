// Rounding to significant digits, on the value's magnitude in unsigned 64-bit arithmetic, and its
// two registrations, on integers and on frequencies.
#include "relevance/types/numeric/SignificantDigits.h"

#include "foundation/text/numerals/IntegerOverflow.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"

#include <limits>

namespace {

constexpr std::uint64_t greatestCount = std::numeric_limits<std::uint32_t>::max();
constexpr auto greatestMagnitude =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

unsigned DecimalDigits(std::uint64_t magnitude) {
    unsigned digits = 1;
    for (; magnitude >= 10; magnitude /= 10)
        ++digits;
    return digits;
}

std::uint64_t PowerOfTen(unsigned exponent) {
    std::uint64_t power = 1;
    for (unsigned i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

// The magnitude rounded to `kept` leading digits of its `digits`, kept < digits.
std::uint64_t Rounded(std::uint64_t magnitude, unsigned digits, unsigned kept) {
    const std::uint64_t unit = PowerOfTen(digits - kept);
    std::uint64_t leading = magnitude / unit;
    if ((magnitude / (unit / 10)) % 10 >= 5) ++leading;
    if (!CanMultiply(leading, unit)) throw NoSuchObject();
    return leading * unit;
}

} // namespace

integer SigDigitsI_of(std::uint64_t n, const integer& v) {
    if (n > greatestCount) throw NoSuchObject();
    if (v.Value() == std::numeric_limits<std::int64_t>::min()) throw NoSuchObject();
    const bool negative = v.Value() < 0;
    const auto magnitude = static_cast<std::uint64_t>(negative ? -v.Value() : v.Value());
    const unsigned digits = DecimalDigits(magnitude);
    if (n >= digits) return v;
    const std::uint64_t rounded = Rounded(magnitude, digits, static_cast<unsigned>(n));
    if (rounded > greatestMagnitude) throw NoSuchObject();
    const auto value = static_cast<std::int64_t>(rounded);
    return integer(negative ? -value : value);
}

hertz SigDigitsH_of(std::uint64_t n, const hertz& v) {
    return hertz(SigDigitsI_of(n, v.Count()));
}

namespace {

const NumberedProperty<integer, integer> sigDigitsI("significant digits", "significant digitss",
                                                    &SigDigitsI_of, DependsOnlyOnParameters);
const NumberedProperty<hertz, hertz> sigDigitsH("significant digits", "significant digitss",
                                                &SigDigitsH_of, DependsOnlyOnParameters);

} // namespace

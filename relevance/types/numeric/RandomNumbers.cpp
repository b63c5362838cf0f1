// The world properties "random integer" and "random floating point" and the property "random
// integer" of an integer. They carry no fingerprint function, so no cache reuses a draw.
#include "relevance/types/numeric/RandomNumbers.h"

#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/templates/PropertyRegistration.h"

#include <cfenv>
#include <cmath>

namespace {

const OpenSSLCryptoInspectorContext& CryptoSide() {
    const auto* crypto =
        dynamic_cast<const OpenSSLCryptoInspectorContext*>(Get_Generic_Inspector_Context());
    if (crypto == nullptr) throw NoInspectorContext();
    return *crypto;
}

} // namespace

integer RandomInteger() {
    return integer(static_cast<std::int64_t>(CryptoSide().InspectorSecureRandom64()));
}

integer RandomIntegerFromOneSidedRange(Of, const integer& n) {
    const OpenSSLCryptoInspectorContext& crypto = CryptoSide();
    const std::uint64_t bound = static_cast<std::uint64_t>(absolute_value_of(n).Value());
    const std::uint64_t r = crypto.InspectorSecureRandom64(bound);
    if (n.Value() >= 0) return integer(static_cast<std::int64_t>(r));
    // n + r lies from n to 0: computed on the unsigned patterns, it never overflows.
    return integer(static_cast<std::int64_t>(static_cast<std::uint64_t>(n.Value()) + r));
}

double RandomFloatingPointGenerator(double low, double high) {
    const std::uint64_t r = CryptoSide().InspectorSecureRandom64();
    const double twoTo63 = 9223372036854775808.0;
    const double twoTo64PlusOne = 18446744073709551616.0 + 1.0;
    const double shifted = static_cast<double>(static_cast<std::int64_t>(r)) + twoTo63;
    // Stored before the flags are cleared: an optimiser may otherwise compute the draw after the
    // clearing call (nothing else orders them), and its inexact flag would stay raised.
    const volatile double draw = shifted * (high - low) / twoTo64PlusOne + low;
    std::feclearexcept(FE_ALL_EXCEPT);
    return draw;
}

floating_point RandomFloatingPoint() {
    std::feclearexcept(FE_ALL_EXCEPT);
    const double places = std::pow(10.0, 15.0);
    // The threshold before the draw, whose flags the generator clears last.
    const volatile double threshold = 1.0 / places;
    const double draw = RandomFloatingPointGenerator(0.0, 1.0);
    return floating_point(draw, threshold, 0);
}

namespace {

const GlobalProperty<floating_point> randomFloatingPoint("random floating point",
                                                         "random floating points",
                                                         &RandomFloatingPoint, UnknownDependency);
const GlobalProperty<integer> randomInteger("random integer", "random integers", &RandomInteger,
                                            UnknownDependency);
const Prop randomIntegerUpTo("random integer", "random integers", &RandomIntegerFromOneSidedRange,
                             UnknownDependency);

} // namespace

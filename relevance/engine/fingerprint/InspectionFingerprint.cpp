// The global check of fingerprints: the state of the used global dependencies and the week.
#include "relevance/engine/fingerprint/InspectionFingerprint.h"

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/fingerprint/GlobalDependency.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"

// Recomputes a fingerprint's check value from the present state of the dependencies that its bits
// name, then adds a week number so that the value also changes with time alone.
// Fingerprint_Seems_Unchanged compares the result with the stored check, but only after the path
// and content tests have left the answer open.
std::uint32_t TimeDependentPart(std::uint32_t x, Instant now) {
    // Moves the rollover in steps of 1/1024 week, so different totals change at different moments:
    // low bits of 512 add 302,400,000,000 microseconds, and the number steps up half a week
    // earlier.
    const std::uint64_t offset = (x & 0x3FFu) * fingerprintWeek / 1024;
    // Two's complement wrap of the signed clock keeps this defined for any instant.
    const std::uint64_t at = static_cast<std::uint64_t>(now.Microseconds()) + offset;
    return static_cast<std::uint32_t>(at / fingerprintWeek);
}

std::uint32_t TimeDependentPart(std::uint32_t x) {
    return TimeDependentPart(x, Instant::Now());
}

std::uint32_t FingerprintGlobalBits(std::uint32_t bits, std::uint32_t sum, Instant now) {
    Fingerprinter global;
    for (std::uint32_t n = 0; n < GlobalDependency::bitCount; ++n) {
        if ((bits & (std::uint32_t{1} << n)) == 0) continue;
        const GlobalDependencyEntry entry = LookupGlobalDependency(n);
        if (!entry.found) continue;
        if (entry.fingerprint != nullptr) entry.fingerprint(global);
        // With the name in the sum, a bit whose number has passed to another dependency normally
        // changes the check, even when both functions add the same state.
        global.Accumulate(entry.name);
    }
    const std::uint32_t total = sum + global.Sum();
    return total + TimeDependentPart(total, now);
}

std::uint32_t FingerprintGlobalBits(std::uint32_t bits, std::uint32_t sum) {
    return FingerprintGlobalBits(bits, sum, Instant::Now());
}

bool Fingerprint_Seems_Unchanged(const InspectionFingerprint* fingerprint,
                                 const InspectorContext* context) {
    if (fingerprint->path != 0 && (fingerprint->bits & Fingerprinter::contentBit) != 0)
        return false;
    // The opaque fingerprint ends here: its path is 0 but its other words are 1, so it is not
    // empty and counts as changed.
    if (fingerprint->path == 0) return fingerprint->IsEmpty();
    InspectorContextMaintainer installed(context);
    return fingerprint->check == FingerprintGlobalBits(fingerprint->bits, fingerprint->sum);
}

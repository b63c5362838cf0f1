// InspectionFingerprint: the 16-byte summary that an evaluation leaves behind, telling later
// whether a new evaluation of the same expression could give a different answer, and the check
// of its global part.
#pragma once

#include "foundation/core/time/Instant.h"

#include <cstdint>

class InspectorContext;

struct InspectionFingerprint {
    // The branch decisions, as an EvaluationPathWriter wrote them after a true marker; 0 when
    // nothing was recorded.
    std::uint32_t path = 0;
    // The total of the fingerprinters' sums over the evaluation.
    std::uint32_t sum = 0;
    // The union of the fingerprinters' bits.
    std::uint32_t bits = 0;
    // FingerprintGlobalBits(bits, sum) when the fingerprint was recorded.
    std::uint32_t check = 0;

    // Nothing recorded: all four words 0.
    static constexpr InspectionFingerprint Empty() { return {}; }
    // The evaluation cannot be fingerprinted and must always be repeated.
    static constexpr InspectionFingerprint Opaque() { return {0, 1, 1, 1}; }

    bool IsEmpty() const { return *this == Empty(); }
    // Usable for recording: a path was recorded, or nothing at all.
    bool IsUsable() const { return path != 0 || IsEmpty(); }

    friend bool operator==(const InspectionFingerprint&, const InspectionFingerprint&) = default;
};

// The week's length in microseconds.
inline constexpr std::uint64_t fingerprintWeek = 604'800'000'000ull;

// The number of whole weeks that have passed at `now`, counted from a moment of the week that
// the low ten bits of `x` choose; truncated to 32 bits. The one-argument form reads the clock.
std::uint32_t TimeDependentPart(std::uint32_t x, Instant now);
std::uint32_t TimeDependentPart(std::uint32_t x);

// The check value of a fingerprint: `sum` plus the current state and names of the global
// dependencies whose bits (0 to 30) are set, plus the time-dependent part of that total, all
// wrapping. A bit whose dependency no longer exists is skipped. Exceptions of the dependencies'
// functions pass through.
std::uint32_t FingerprintGlobalBits(std::uint32_t bits, std::uint32_t sum);
std::uint32_t FingerprintGlobalBits(std::uint32_t bits, std::uint32_t sum, Instant now);

// Whether a fingerprint seems unchanged without replaying its expression: true for the empty
// fingerprint; false for any other without path and for one with content (bit 31), which needs
// its expression; otherwise, with `context` installed, whether its check value still holds.
bool Fingerprint_Seems_Unchanged(const InspectionFingerprint* fingerprint,
                                 const InspectorContext* context);

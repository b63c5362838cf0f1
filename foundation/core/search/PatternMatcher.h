// PatternMatcher: a byte pattern and its Boyer-Moore-Horspool skip table, the read-only half of a
// search that MatchLoop runs over a text given as separate byte ranges.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"

#include <array>
#include <cstdint>

// SetTarget was given an empty pattern. An empty pattern occurs in every text; callers answer
// that themselves instead of searching.
class EmptySearchPattern : public DebuggableException {};

class PatternMatcher {
public:
    // The longest shift the one-byte table holds; longer patterns still work, with shorter shifts.
    static constexpr std::uint32_t maximumSkip = 255;

    PatternMatcher() = default;
    explicit PatternMatcher(ConstData pattern) { SetTarget(pattern); }

    // Sets the pattern (not copied: its bytes must outlive the matcher and every search that
    // uses it) and builds the skip table. Throws EmptySearchPattern for an empty pattern.
    void SetTarget(ConstData pattern);

    ConstData Target() const { return pattern_; }
    // How far a candidate end may move when `byte` lies just before it: the distance from the
    // pattern's last position back to the byte's rightmost earlier occurrence, at most
    // min(pattern length, maximumSkip).
    std::uint32_t Skip(std::uint8_t byte) const { return skip_[byte]; }

private:
    ConstData pattern_;
    std::array<std::uint8_t, 256> skip_{};
};

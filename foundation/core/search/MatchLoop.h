// MatchLoop: finds a PatternMatcher's pattern in a text that arrives as a sequence of separate
// byte ranges (the pieces of a rope), including occurrences that span range boundaries, without
// copying or keeping any bytes of earlier ranges. What it carries from one range to the next is
// only how many of the pattern's first bytes the previous range ended with.
//
// Use: Start (or Continue on an idle loop) with the first range, Continue with each following
// range, and after each call check Found(); operator++ moves on to the next occurrence in the
// same range, overlapping ones included. The matcher must keep its pattern during a search.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/ConstDataRope.h"
#include "foundation/core/search/PatternMatcher.h"

#include <cstddef>
#include <cstdint>

class MatchLoop {
public:
    // An idle loop: nothing searched, no match; Continue then behaves like Start.
    explicit MatchLoop(const PatternMatcher& matcher) : matcher_(matcher) {}
    // A loop that has begun a search in `range`.
    MatchLoop(const PatternMatcher& matcher, ConstData range);

    // Begins a new search in `range`, the first range of a text.
    void Start(ConstData range);
    // Searches `range`, the next range of the same text.
    void Continue(ConstData range);
    // Moves past the current match to the next one; does nothing when there is no current match.
    MatchLoop& operator++();

    // Whether a match ends inside the current range. A matcher without a pattern matches nothing.
    bool Found() const;
    // When Found(): the offset in the current range just past the match's last byte. The match
    // may begin in an earlier range.
    std::uint32_t MatchEnd() const { return static_cast<std::uint32_t>(candidateEnd_); }

private:
    std::size_t PatternLength() const { return matcher_.Target().Size(); }
    // Whether the pattern can end at `candidateEnd`: the bytes of the candidate inside the range
    // are compared with the pattern, those before it with the carried pattern bytes, and those
    // beyond the range's end not at all.
    bool Matches(std::size_t candidateEnd) const;
    // Moves the candidate end to the next match in the range, or past the range's end to the
    // first candidate whose bytes inside the range all match, and sets the carried length.
    void Advance();
    std::uint32_t SkipBefore(std::size_t position) const {
        return matcher_.Skip(range_.Start()[position - 1]);
    }

    const PatternMatcher& matcher_;
    ConstData range_;
    // Offset from the range's start just past the last pattern byte of the next possible match;
    // may lie beyond the range's end. 0 only while idle.
    std::size_t candidateEnd_ = 0;
    // How many bytes at the end of the previous ranges equal the pattern's first bytes.
    std::size_t carried_ = 0;
};

// Whether the pattern occurs in the text made of the rope's pieces; true for an empty pattern.
bool RopeContains(ConstDataRopeReference pieces, ConstData pattern);

// The Horspool walk over consecutive ranges. Positions are offsets from the current range's
// start, so that a candidate end beyond the range never forms a pointer outside it.
//
// Within a range the candidate end moves by the skip of the byte just before it. Once no match
// can end inside the range, the bytes at the range's end push the candidate end up to the first
// position that they do not rule out, then single steps find the first candidate whose bytes in
// the range all match the pattern; that many pattern bytes are carried into the next range.
#include "foundation/core/search/MatchLoop.h"

#include <algorithm>
#include <cstdint>

MatchLoop::MatchLoop(const PatternMatcher& matcher, ConstData range) : matcher_(matcher) {
    Start(range);
}

void MatchLoop::Start(ConstData range) {
    carried_ = 0;
    Continue(range);
}

void MatchLoop::Continue(ConstData range) {
    range_ = range;
    const std::size_t length = PatternLength();
    if (length == 0) {
        candidateEnd_ = range_.Size() + std::size_t{1};
        carried_ = 0;
        return;
    }
    // Only reachable when the pattern was replaced during the search: begin afresh.
    if (carried_ >= length) carried_ = 0;
    candidateEnd_ = length - carried_;
    Advance();
}

MatchLoop& MatchLoop::operator++() {
    if (!Found()) return *this;
    candidateEnd_ += SkipBefore(candidateEnd_);
    Advance();
    return *this;
}

bool MatchLoop::Found() const {
    return candidateEnd_ != 0 && candidateEnd_ <= range_.Size();
}

bool MatchLoop::Matches(std::size_t candidateEnd) const {
    const std::uint8_t* pattern = matcher_.Target().Start();
    const std::uint8_t* text = range_.Start();
    const auto length = static_cast<std::int64_t>(PatternLength());
    const auto rangeSize = static_cast<std::int64_t>(range_.Size());
    const auto carried = static_cast<std::int64_t>(carried_);
    // Pattern byte j lies at offset first + j; offsets from -carried upwards are known.
    const std::int64_t first = static_cast<std::int64_t>(candidateEnd) - length;
    // Earlier bytes are unknown; only a matcher changed during the search gets here.
    if (first < -carried) return false;
    for (std::int64_t j = std::min(length, rangeSize - first); j-- > 0;) {
        const std::int64_t offset = first + j;
        const std::uint8_t byte = offset >= 0 ? text[offset] : pattern[carried + offset];
        if (byte != pattern[j]) return false;
    }
    return true;
}

void MatchLoop::Advance() {
    const std::size_t length = PatternLength();
    const std::size_t rangeSize = range_.Size();
    std::size_t& c = candidateEnd_;
    while (c <= rangeSize) {
        if (Matches(c)) return;
        c += SkipBefore(c);
    }
    for (std::size_t p = rangeSize; p > 0 && p + length > c; --p)
        c = std::max(c, p + SkipBefore(p));
    // Ends at the latest at rangeSize + length, where no byte of the candidate is in the range.
    while (!Matches(c))
        ++c;
    carried_ = length - (c - rangeSize);
}

bool RopeContains(ConstDataRopeReference pieces, ConstData pattern) {
    if (pattern.IsEmpty()) return true;
    PatternMatcher matcher(pattern);
    MatchLoop loop(matcher);
    for (ConstData piece : pieces) {
        loop.Continue(piece);
        if (loop.Found()) return true;
    }
    return false;
}

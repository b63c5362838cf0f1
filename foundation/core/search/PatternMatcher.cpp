// Building the Horspool skip table of a pattern.
#include "foundation/core/search/PatternMatcher.h"

#include <algorithm>

void PatternMatcher::SetTarget(ConstData pattern) {
    if (pattern.IsEmpty()) throw EmptySearchPattern();
    const std::uint32_t length = pattern.Size();
    const std::uint32_t longest = std::min(length, maximumSkip);
    skip_.fill(static_cast<std::uint8_t>(longest));
    // Nearer occurrences overwrite farther ones; positions more than `longest` back from the end
    // keep the default, which is never more than their true distance.
    for (std::uint32_t k = longest - 1; k >= 1; --k)
        skip_[pattern.Start()[length - 1 - k]] = static_cast<std::uint8_t>(k);
    pattern_ = pattern;
}

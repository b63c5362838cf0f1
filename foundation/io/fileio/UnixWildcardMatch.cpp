// Wildcard matching in linear space and, for patterns with few stars, near-linear time: the scan
// remembers the last "*" seen and, on a mismatch, lets that star swallow one more byte. Going
// back to the last star is enough, since any match an earlier star could still find, the later
// one finds too.
#include "foundation/io/fileio/UnixWildcardMatch.h"

#include <cstddef>

namespace UnixPlatform {

bool Match(ConstData name, ConstData pattern) {
    const std::uint8_t* n = name.begin();
    const std::uint8_t* p = pattern.begin();
    const std::uint8_t* const nameEnd = name.end();
    const std::uint8_t* const patternEnd = pattern.end();
    const std::uint8_t* star = nullptr;     // the pattern byte behind the last "*"
    const std::uint8_t* starName = nullptr; // the name byte that "*" is to swallow next
    while (n != nameEnd) {
        if (p != patternEnd && *p == '*') {
            star = ++p;
            starName = n;
        } else if (p != patternEnd && (*p == '?' || *p == *n)) {
            ++p;
            ++n;
        } else if (star) {
            p = star;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p != patternEnd && *p == '*')
        ++p;
    return p == patternEnd;
}

bool Match(const UStringRef<UTF8>& name, const UStringRef<UTF8>& pattern) {
    return Match(ConstData(name.begin(), name.begin() + name.SizeInUnits()),
                 ConstData(pattern.begin(), pattern.begin() + pattern.SizeInUnits()));
}

} // namespace UnixPlatform

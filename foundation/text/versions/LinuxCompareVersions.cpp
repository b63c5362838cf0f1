// The text order of version strings: a walk over the common prefix that remembers whether it
// ends inside a digit run and whether that run is all zeros, then a decision at the first
// differing byte.
#include "foundation/text/versions/LinuxCompareVersions.h"

namespace {

bool IsDigit(unsigned char byte) {
    return byte >= '0' && byte <= '9';
}

// a and b point at the first differing bytes, inside or at the start of digit runs: the longer
// run is the greater number; runs of one length are ordered by their first differing byte.
int CompareRunLengths(const unsigned char* a, const unsigned char* b) {
    const int firstDifference = int(*a) - int(*b);
    for (;; ++a, ++b) {
        if (IsDigit(*a)) {
            if (!IsDigit(*b)) return 1;
        } else {
            return IsDigit(*b) ? -1 : firstDifference;
        }
    }
}

} // namespace

int LinuxCompareVersions(const char* a, const char* b) {
    if (a == b) return 0;
    auto pa = reinterpret_cast<const unsigned char*>(a);
    auto pb = reinterpret_cast<const unsigned char*>(b);
    bool inDigits = false;
    bool allZeros = true;
    for (; *pa == *pb; ++pa, ++pb) {
        if (*pa == 0) return 0;
        inDigits = IsDigit(*pa);
        if (!inDigits)
            allZeros = true;
        else if (*pa != '0')
            allZeros = false;
    }
    const unsigned char x = *pa;
    const unsigned char y = *pb;
    if (!(IsDigit(x) && IsDigit(y)) && !inDigits) return int(x) - int(y);
    if (allZeros) {
        if (x == '0') return -1;
        if (y == '0') return 1;
    }
    return CompareRunLengths(pa, pb);
}

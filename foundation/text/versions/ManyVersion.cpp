// Comparisons, dominance and part-wise maximum and minimum of multi-part versions. Every
// operation works on views of any length, a part missing from the shorter view counting as 0.
#include "foundation/text/versions/ManyVersion.h"

#include <algorithm>

namespace {

bool AllZero(ConstManyVersionRef version) {
    return std::all_of(version.begin(), version.end(),
                       [](std::uint32_t part) { return part == 0; });
}

std::size_t CommonLength(ConstManyVersionRef a, ConstManyVersionRef b) {
    return std::min(a.size(), b.size());
}

// The first common position where the parts differ; the common length when there is none.
std::size_t FirstDifference(ConstManyVersionRef a, ConstManyVersionRef b) {
    const std::size_t common = CommonLength(a, b);
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + common, b.begin()).first -
                                    a.begin());
}

// Part i of `version`, 0 beyond its end.
std::uint32_t PartOrZero(ConstManyVersionRef version, std::size_t i) {
    return i < version.size() ? version[i] : 0;
}

// A 128-part version whose part i is pick(a's part i, b's part i).
template <class Pick>
ManyVersion PartWise(ConstManyVersionRef a, ConstManyVersionRef b, Pick pick) {
    ManyVersion result;
    const std::size_t length = std::min(std::max(a.size(), b.size()), ManyVersion::partCount);
    for (std::size_t i = 0; i < length; ++i)
        result[i] = pick(PartOrZero(a, i), PartOrZero(b, i));
    return result;
}

} // namespace

bool operator==(ConstManyVersionRef a, ConstManyVersionRef b) {
    const std::size_t common = CommonLength(a, b);
    return FirstDifference(a, b) == common && AllZero(a.From(common)) && AllZero(b.From(common));
}

bool operator<=(ConstManyVersionRef a, ConstManyVersionRef b) {
    const std::size_t common = CommonLength(a, b);
    const std::size_t i = FirstDifference(a, b);
    if (i < common) return a[i] < b[i];
    return AllZero(a.From(common));
}

bool Dominates(ConstManyVersionRef a, ConstManyVersionRef b) {
    const std::size_t common = CommonLength(a, b);
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] < b[i]) return false;
    }
    return AllZero(b.From(common));
}

bool StrictlyDominates(ConstManyVersionRef a, ConstManyVersionRef b) {
    return Dominates(a, b) && !(a == b);
}

bool Conflicts(ConstManyVersionRef a, ConstManyVersionRef b) {
    const std::size_t i = FirstDifference(a, b);
    // With all common parts equal, the longer view dominates the shorter one.
    if (i == CommonLength(a, b)) return false;
    // The version that is newer at i must also be at least as new in every later part.
    if (a[i] > b[i]) return !Dominates(a.From(i + 1), b.From(i + 1));
    return !Dominates(b.From(i + 1), a.From(i + 1));
}

ConstManyVersionRef WithoutTrailingZeroes(ConstManyVersionRef version) {
    const std::uint32_t* end = version.end();
    while (end != version.begin() && end[-1] == 0)
        --end;
    return ConstManyVersionRef(version.begin(), end);
}

ManyVersion Sup(ConstManyVersionRef a, ConstManyVersionRef b) {
    return PartWise(a, b, [](std::uint32_t x, std::uint32_t y) { return std::max(x, y); });
}

ManyVersion Inf(ConstManyVersionRef a, ConstManyVersionRef b) {
    return PartWise(a, b, [](std::uint32_t x, std::uint32_t y) { return std::min(x, y); });
}

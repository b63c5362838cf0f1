// ManyVersionOfSize<N>: a multi-part version, a fixed vector of N unsigned 32-bit counters that
// advance independently (site versions, file-list versions, report headers). ManyVersion is the
// 128-part version the system uses everywhere. A part never set is 0, and zero parts at the end
// carry no meaning: equality, order and the text form ignore them ("5" and 5,0,0 are the same).
//
// Besides a total order the parts give a part-wise partial order, dominance: a dominates b when
// a is at least as new as b in every counter. Two versions conflict when neither dominates.
#pragma once

#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/text/versions/ConstManyVersionRef.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

template <std::size_t N>
class ManyVersionOfSize {
public:
    static constexpr std::size_t partCount = N;

    // All parts 0.
    constexpr ManyVersionOfSize() = default;
    // The given leading parts, the rest 0. Throws RequiredValueWouldOverflow for more than N.
    ManyVersionOfSize(std::initializer_list<std::uint32_t> leading) {
        if (leading.size() > N) throw RequiredValueWouldOverflow();
        std::copy(leading.begin(), leading.end(), parts_.begin());
    }
    // A copy of the parts of `version`, the rest 0. Throws RequiredValueWouldOverflow when a
    // non-zero part lies beyond the N-th.
    explicit ManyVersionOfSize(ConstManyVersionRef version) {
        const std::size_t copied = std::min(version.size(), N);
        if (std::any_of(version.begin() + copied, version.end(), [](auto part) { return part; }))
            throw RequiredValueWouldOverflow();
        std::copy(version.begin(), version.begin() + copied, parts_.begin());
    }

    std::uint32_t& operator[](std::size_t index) { return parts_[index]; }
    std::uint32_t operator[](std::size_t index) const { return parts_[index]; }
    std::uint32_t* begin() { return parts_.data(); }
    std::uint32_t* end() { return parts_.data() + N; }
    const std::uint32_t* begin() const { return parts_.data(); }
    const std::uint32_t* end() const { return parts_.data() + N; }

    // A view of all N parts.
    ConstManyVersionRef Ref() const { return ConstManyVersionRef(begin(), end()); }
    operator ConstManyVersionRef() const { return Ref(); }

private:
    std::array<std::uint32_t, N> parts_{};
};

using ManyVersion = ManyVersionOfSize<128>;

// Equal part by part; parts beyond the shorter view must be 0.
bool operator==(ConstManyVersionRef a, ConstManyVersionRef b);
// The total order: at the first differing part, a's is smaller; with no differing common part,
// true unless a has a non-zero part beyond b's length. The strict order is !(b <= a).
bool operator<=(ConstManyVersionRef a, ConstManyVersionRef b);

// Every part of a is at least b's part (missing parts count as 0).
bool Dominates(ConstManyVersionRef a, ConstManyVersionRef b);
// a dominates b and they are not equal.
bool StrictlyDominates(ConstManyVersionRef a, ConstManyVersionRef b);
// Neither version dominates the other: each is newer in some counter.
bool Conflicts(ConstManyVersionRef a, ConstManyVersionRef b);

// The view ending after its last non-zero part (empty when all parts are 0).
ConstManyVersionRef WithoutTrailingZeroes(ConstManyVersionRef version);

// Part-wise maximum and minimum, missing parts counting as 0. Parts beyond the 128th are not
// written.
ManyVersion Sup(ConstManyVersionRef a, ConstManyVersionRef b);
ManyVersion Inf(ConstManyVersionRef a, ConstManyVersionRef b);

// The three-way comparison of two path or name views that orders locations and file names: the
// unsigned bytes in order, the first differing pair deciding, a proper prefix (and so the empty
// view) ordering first. Only the sign is meaningful: the result is -1, 0 or 1. No case folding
// and no Unicode normalisation.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"

#include <concepts>

template <class E>
requires(std::same_as<E, UTF8> ||
         std::same_as<E, Binary8Bit>) int Compare(const UStringRef<E>& a,
                                                  const UStringRef<E>& b) noexcept {
    const long order = ::Compare(ConstData(a.begin(), a.end()), ConstData(b.begin(), b.end()));
    return (order > 0) - (order < 0);
}

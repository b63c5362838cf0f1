// integer_range: a pair of integers (lower bound, then upper bound) that other parts of the
// system produce, for instance the distance to the selected relay. No order between the two is
// implied.
#pragma once

#include "relevance/types/core/Integer.h"

struct integer_range {
    static constexpr const char* inspectorTypeName = "integer range";

    integer lower;
    integer upper;
};

integer LowerBoundOf(const integer_range& range);
integer UpperBoundOf(const integer_range& range);

// integer_sum: the state of the aggregate property "sum" of integers. It adds the values of one
// evaluation and gives their sum once; a sum that leaves the 64-bit range is remembered as an
// overflow and gives no value, whatever values follow.
#pragma once

#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>

class integer_sum {
public:
    // Starts a new sum at 0.
    void Initialize();
    // Adds the value unless an overflow has been seen; an addition that would overflow is not
    // made and marks the overflow instead.
    void Add(Of, const integer& value);
    // The sum; NoSuchObject after an overflow.
    integer FirstFinal();
    // Always NoSuchObject: a sum has one value.
    integer NextFinal();

private:
    std::int64_t sum = 0;
    bool overflow = false;
};

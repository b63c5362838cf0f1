// The states of "product" of integers and of "mean" and "standard deviation" of integers or
// floating points. Each is reset by Initialize, fed every value of one evaluation and then asked
// for its one result (NextFinal always gives none).
//
// The product of no values is 1; a product that leaves the 64-bit range at any point gives no
// value, whatever follows. Mean and standard deviation (of the population: divided by the count)
// are floating points that carry the flags of their computation; over no values they are NaN with
// the invalid-operation flag. Rounding can make the variance of equal values come out a hair below
// zero; it is taken as zero, so that their deviation is never NaN.
#pragma once

#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/numeric/FloatingPoint.h"

#include <cstdint>

class integer_product {
public:
    void Initialize();
    void Multiply(Of, const integer& value);
    // NoSuchObject after an overflow.
    integer FirstFinal();
    integer NextFinal();

private:
    std::int64_t product = 1;
    bool overflowed = false;
};

class mean {
public:
    void Initialize();
    void AggregateFloat(Of, const floating_point& x);
    void AggregateInteger(Of, const integer& n);
    floating_point FirstFinal();
    floating_point NextFinal();

private:
    floating_point sum;
    integer count;
};

class standard_deviation {
public:
    void Initialize();
    void AggregateFloat(Of, const floating_point& x);
    void AggregateInteger(Of, const integer& n);
    floating_point FirstFinal();
    floating_point NextFinal();

private:
    floating_point sumOfSquares;
    floating_point sum;
    integer count;
};

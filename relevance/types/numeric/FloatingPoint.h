// floating_point: the relevance "floating point", an IEEE double with its absolute uncertainty
// (the significance threshold) and the sticky IEEE exception flags raised while it was
// computed. Arithmetic propagates the uncertainty and ORs the flags of its operands with those
// its own computation raised; it never fails (infinities and NaNs come out with their flags).
// Comparisons look at the values only, the IEEE way: anything compared with a NaN is false.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/engine/templates/ValueAggregators.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/numeric/FloatingPointFlags.h"

#include <cstdint>

class floating_point {
public:
    static constexpr const char* inspectorTypeName = "floating point";

    // 0 with the smallest normal threshold and no flags: where the aggregates start.
    floating_point();
    floating_point(double value, double threshold, std::uint32_t flags)
        : value(value), threshold(threshold), flags(flags) {}

    double Value() const { return value; }
    double Threshold() const { return threshold; }
    std::uint32_t Flags() const { return flags; }

private:
    double value;
    double threshold;
    std::uint32_t flags;
};

// The threshold of values made from integers and plain doubles: 10^-15.
double DefaultThreshold();

// The double with the default threshold and, as flags, whatever the calling thread's environment
// holds now (nothing is cleared first: a caller that just computed the double passes on what
// that computation raised).
floating_point MakeFloatingPoint(double value);
// The integer converted, with what the conversion raised.
floating_point asFloatingPoint(const integer& n);
// The text read as a number (ReadAsciiFloatingPoint): its value, the threshold of the digits
// written and the flags of the reading. NotAFloatingPoint for text that is not a number.
floating_point asFloatingPoint(const inspector_string& text);
floating_point MakeFloatingPoint(const inspector_string& text);
floating_point FloatingPointFromFloatingPoint(const floating_point& x);

floating_point operator-(const floating_point& x);
floating_point operator+(const floating_point& x, const floating_point& y);
floating_point operator-(const floating_point& x, const floating_point& y);
floating_point operator*(const floating_point& x, const floating_point& y);
floating_point operator/(const floating_point& x, const floating_point& y);
floating_point operator+(const integer& n, const floating_point& x);
floating_point operator-(const integer& n, const floating_point& x);
floating_point operator*(const integer& n, const floating_point& x);
floating_point operator/(const integer& n, const floating_point& x);
floating_point operator+(const floating_point& x, const integer& n);
floating_point operator-(const floating_point& x, const integer& n);
floating_point operator*(const floating_point& x, const integer& n);
floating_point operator/(const floating_point& x, const integer& n);

boolean operator==(const floating_point& x, const floating_point& y);
boolean operator<(const floating_point& x, const floating_point& y);
boolean operator<=(const floating_point& x, const floating_point& y);
boolean operator==(const integer& n, const floating_point& x);
boolean operator<(const integer& n, const floating_point& x);
boolean operator<=(const integer& n, const floating_point& x);
boolean operator==(const floating_point& x, const integer& n);
boolean operator<(const floating_point& x, const integer& n);
boolean operator<=(const floating_point& x, const integer& n);

// "significance threshold": the threshold as a value, with 1% of it as its own threshold.
floating_point significance_threshold(const floating_point& x);
// "significance place": log10 of the threshold, threshold 0.01.
floating_point absolute_significance(const floating_point& x);
// "relative significance place": log10(|value|) - log10(threshold), threshold 0.01.
floating_point relative_significance(const floating_point& x);
// The numbered forms keep value and flags and set the threshold: divided by 10^n ("more
// significance"), multiplied by 10^n ("less significance"), 10^n ("significance place"),
// |value| / 10^n ("relative significance place"). NoSuchObject for n above 2147483647.
floating_point more_digits(std::uint64_t n, const floating_point& x);
floating_point fewer_digits(std::uint64_t n, const floating_point& x);
floating_point absolute_significance(std::uint64_t n, const floating_point& x);
floating_point relative_significance(std::uint64_t n, const floating_point& x);

boolean DivideByZero(const floating_point& x);
boolean Inexact(const floating_point& x);
boolean Invalid(const floating_point& x);
boolean Overflow(const floating_point& x);
boolean Underflow(const floating_point& x);
boolean IsFinite(const floating_point& x);
boolean IsInfinite(const floating_point& x);
boolean IsNaN(const floating_point& x);
boolean IsNormal(const floating_point& x);

// d truncated toward zero; NoSuchObject for a value that is not finite or lies outside
// [-2^63, 2^63] (2^63 itself gives the greatest integer).
integer ConvertToInteger(double d);
integer IntegerFloor(const floating_point& x);
integer IntegerCeiling(const floating_point& x);
// The nearest integer, halves going to the lower one (2.5 gives 2, -2.5 gives -3); saturates at
// the ends of the 64-bit range, and a NaN gives the greatest integer. Never fails.
integer asRoundedInteger(const floating_point& x);

floating_point FloatingSqrt(const floating_point& x);
floating_point IntegerSqrt(const integer& n);

// The text forms: the general one ("NaN", "+infinity", "-infinity", standard or scientific
// notation by the size of the value and threshold), scientific and standard notation (the last
// throws TooLargeForStandardNotation from 10^15 on).
inspector_string asString(const floating_point& x);
inspector_string asScientificNotation(const floating_point& x);
inspector_string asStandardNotation(const floating_point& x);

// The state of the aggregates "sum" and "product": one running value that starts at 0 or 1
// with the smallest normal threshold and takes every argument by the "+" or "*" rule.
class floating_point_aggregate {
public:
    void InitializeSum();
    void InitializeProduct();
    void Add(Of, const floating_point& x);
    void Multiply(Of, const floating_point& x);
    floating_point FirstFinal();
    // Always NoSuchObject: each aggregate has one result.
    floating_point NextFinal();

private:
    floating_point state;
};

// The order of "unique values": the "<" of the values, with every NaN after every number
// (+infinity included) and all NaNs one entry. "<" itself, and so "minimum" and "maximum", keep
// the IEEE comparison.
template <>
struct RelevanceLess<floating_point> {
    bool operator()(const floating_point& a, const floating_point& b) const;
};

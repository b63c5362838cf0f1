// Floating-point values: arithmetic with flag capture and propagated thresholds, comparisons,
// the significance operations, conversions to integers and text, and the sum and product
// aggregates. The flags of a result are read before its threshold is computed, so the
// threshold's own computation is never recorded.
#include "relevance/types/numeric/FloatingPoint.h"

#include "foundation/text/floattext/FloatingPointText.h"
#include "foundation/text/floattext/ReadAsciiFloatingPoint.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// Calculates with values that carry an uncertainty threshold and a set of exception flags. The
// arithmetic operators go through Combine or CombineWithInteger, which take the value and the
// newly raised flags from a flagged operation, work out the threshold, and merge in the flags of
// the operands, so a flag once raised stays with later results. Comparisons look at the value
// alone, while the text forms use value and threshold. The aggregates fold their input with the
// same operators, so thresholds and flags build up in them in the same way.
constexpr std::uint32_t allFlags = FloatingPointFlag::inexact | FloatingPointFlag::divisionByZero |
                                   FloatingPointFlag::underflow | FloatingPointFlag::overflow |
                                   FloatingPointFlag::invalid;
constexpr std::uint64_t largestCount = 2147483647;
// 2^63, the double nearest to the greatest integer.
constexpr double twoToThe63 = 9223372036854775808.0;

// Integers beyond 2^53 may be rounded: 2^53 + 1 becomes 2^53.
double AsDouble(const integer& n) {
    return static_cast<double>(n.Value());
}

// The threshold of a product of two uncertain values.
double ProductThreshold(double vx, double tx, double vy, double ty) {
    // The nested hypot calls give the root of the sum of three squares without overflow in the
    // squares. For 3 with threshold 0.1 times 4 with 0.2 the terms are 0.4, 0.6 and 0.02, giving
    // about 0.72.
    return std::hypot(std::hypot(tx * vy, ty * vx), tx * ty);
}

double ThresholdOf(FloatingOperation operation, const floating_point& x, const floating_point& y) {
    switch (operation) {
    case FloatingOperation::add:
    case FloatingOperation::subtract:
        // Thresholds add as root of squares, not linearly: 3 and 4 give 5.
        return std::hypot(x.Threshold(), y.Threshold());
    case FloatingOperation::multiply:
        return ProductThreshold(x.Value(), x.Threshold(), y.Value(), y.Threshold());
    case FloatingOperation::divide:
        // Divides by y twice because y * y could overflow or underflow where the quotient itself
        // is representable; 1e200 squared is already infinite.
        return ProductThreshold(x.Value(), x.Threshold(), y.Value(), y.Threshold()) / y.Value() /
               y.Value();
    }
    // Reached only with a value outside the enumerators; it also gives every path a return value.
    return x.Threshold();
}

floating_point Combine(FloatingOperation operation, const floating_point& x,
                       const floating_point& y) {
    const FlaggedDouble result = FlaggedOperation(operation, x.Value(), y.Value());
    return floating_point(result.value, ThresholdOf(operation, x, y),
                          result.raised | x.Flags() | y.Flags());
}

// The threshold of n op x or x op n: a sum or difference keeps x's, a product scales it by |n|,
// a quotient by x scales it by |n| / x², a quotient by n divides it by |n|.
double ThresholdWithInteger(FloatingOperation operation, double n, const floating_point& x,
                            bool integerOnLeft) {
    switch (operation) {
    case FloatingOperation::add:
    case FloatingOperation::subtract:
        return x.Threshold();
    case FloatingOperation::multiply:
        return std::fabs(n) * x.Threshold();
    case FloatingOperation::divide:
        // An integer has no uncertainty of its own. For 2 / x with x = 4 and threshold 0.1 this
        // gives 2 * 0.1 / 16 = 0.0125.
        if (integerOnLeft) return std::fabs(n) * x.Threshold() / x.Value() / x.Value();
        return x.Threshold() / std::fabs(n);
    }
    return x.Threshold();
}

floating_point CombineWithInteger(FloatingOperation operation, const integer& n,
                                  const floating_point& x, bool integerOnLeft) {
    // The integer is passed first whatever its side, and integerOnLeft tells which operand it is;
    // that matters for subtraction and division. It goes in as an integer, not already rounded to
    // a double.
    const FlaggedDouble result = FlaggedOperation(operation, n.Value(), x.Value(), integerOnLeft);
    return floating_point(result.value,
                          ThresholdWithInteger(operation, AsDouble(n), x, integerOnLeft),
                          result.raised | x.Flags());
}

// 10^n for the numbered significance phrases.
double PowerOfTen(std::uint64_t n) {
    // The limit bounds the count, not the result: from 309 on, pow returns infinity, which
    // more_digits turns into a threshold of 0.
    if (n > largestCount) throw NoSuchObject();
    return std::pow(10.0, static_cast<double>(n));
}

// Changes the threshold alone; the flags are kept and none are added.
floating_point WithThreshold(const floating_point& x, double threshold) {
    return floating_point(x.Value(), threshold, x.Flags());
}

boolean HasFlag(const floating_point& x, std::uint32_t flag) {
    return boolean((x.Flags() & flag) != 0);
}

inspector_string TextOf(const FloatingPointText& text) {
    return AsPlainInspectorString(text.Bytes());
}

} // namespace

// DBL_MIN is the smallest positive normal double, so the threshold is positive yet vanishes beside
// any ordinary one when thresholds are combined.
floating_point::floating_point() : value(0), threshold(DBL_MIN), flags(0) {}

// An absolute amount, not scaled to the value it accompanies.
double DefaultThreshold() {
    return 1.0 / 1e15;
}

// The flags come from RaisedFloatingPointFlags() at the time of the call, not from a flagged
// operation's result as elsewhere here.
floating_point MakeFloatingPoint(double value) {
    return floating_point(value, DefaultThreshold(), RaisedFloatingPointFlags());
}

floating_point asFloatingPoint(const integer& n) {
    // A large integer may not fit a double exactly, so the conversion's own flags are kept with
    // the value.
    const FlaggedDouble converted = FlaggedConversion(n.Value());
    return floating_point(converted.value, DefaultThreshold(), converted.raised);
}

floating_point asFloatingPoint(const inspector_string& text) {
    const ReadAsciiFloatingPoint_Result read = ReadAsciiFloatingPoint(text.Bytes());
    // The threshold is the resolution reported by the reader, not the default. The mask keeps only
    // the five known flags of the status.
    return floating_point(read.value, read.resolution, read.status & allFlags);
}

floating_point MakeFloatingPoint(const inspector_string& text) {
    return asFloatingPoint(text);
}

floating_point FloatingPointFromFloatingPoint(const floating_point& x) {
    return x;
}

floating_point operator-(const floating_point& x) {
    // Negation flips the sign bit alone (NaNs included) and raises nothing.
    return floating_point(-x.Value(), x.Threshold(), x.Flags());
}

floating_point operator+(const floating_point& x, const floating_point& y) {
    return Combine(FloatingOperation::add, x, y);
}
floating_point operator-(const floating_point& x, const floating_point& y) {
    return Combine(FloatingOperation::subtract, x, y);
}
floating_point operator*(const floating_point& x, const floating_point& y) {
    return Combine(FloatingOperation::multiply, x, y);
}
floating_point operator/(const floating_point& x, const floating_point& y) {
    return Combine(FloatingOperation::divide, x, y);
}

floating_point operator+(const integer& n, const floating_point& x) {
    return CombineWithInteger(FloatingOperation::add, n, x, true);
}
floating_point operator-(const integer& n, const floating_point& x) {
    return CombineWithInteger(FloatingOperation::subtract, n, x, true);
}
floating_point operator*(const integer& n, const floating_point& x) {
    return CombineWithInteger(FloatingOperation::multiply, n, x, true);
}
floating_point operator/(const integer& n, const floating_point& x) {
    return CombineWithInteger(FloatingOperation::divide, n, x, true);
}
floating_point operator+(const floating_point& x, const integer& n) {
    return CombineWithInteger(FloatingOperation::add, n, x, false);
}
// The integer still goes first in the call; false makes this x - n, where the overload with the
// integer on the left gives n - x.
floating_point operator-(const floating_point& x, const integer& n) {
    return CombineWithInteger(FloatingOperation::subtract, n, x, false);
}
floating_point operator*(const floating_point& x, const integer& n) {
    return CombineWithInteger(FloatingOperation::multiply, n, x, false);
}
floating_point operator/(const floating_point& x, const integer& n) {
    return CombineWithInteger(FloatingOperation::divide, n, x, false);
}

// Thresholds and flags play no part, so values that differ by less than their thresholds are still
// unequal. A NaN is unequal to everything, itself included.
boolean operator==(const floating_point& x, const floating_point& y) {
    return boolean(x.Value() == y.Value());
}
boolean operator<(const floating_point& x, const floating_point& y) {
    return boolean(x.Value() < y.Value());
}
boolean operator<=(const floating_point& x, const floating_point& y) {
    return boolean(x.Value() <= y.Value());
}
// The integer is rounded to a double before the comparison, so 2^53 + 1 equals the floating-point
// value 2^53. The other mixed comparisons do the same.
boolean operator==(const integer& n, const floating_point& x) {
    return boolean(AsDouble(n) == x.Value());
}
boolean operator<(const integer& n, const floating_point& x) {
    return boolean(AsDouble(n) < x.Value());
}
boolean operator<=(const integer& n, const floating_point& x) {
    return boolean(AsDouble(n) <= x.Value());
}
boolean operator==(const floating_point& x, const integer& n) {
    return boolean(x.Value() == AsDouble(n));
}
boolean operator<(const floating_point& x, const integer& n) {
    return boolean(x.Value() < AsDouble(n));
}
boolean operator<=(const floating_point& x, const integer& n) {
    return boolean(x.Value() <= AsDouble(n));
}

floating_point significance_threshold(const floating_point& x) {
    // The threshold becomes a value with an uncertainty of one percent of itself, and starts
    // without the flags of x.
    return floating_point(x.Threshold(), x.Threshold() * 0.01, 0);
}

floating_point absolute_significance(const floating_point& x) {
    const FlaggedDouble place = FlaggedLog10(x.Threshold());
    // Only flags raised by this calculation are reported; those of x are not carried over.
    return floating_point(place.value, 0.01, place.raised);
}

floating_point relative_significance(const floating_point& x) {
    const FlaggedDouble place = FlaggedRelativePlace(x.Value(), x.Threshold());
    return floating_point(place.value, 0.01, place.raised);
}

floating_point more_digits(std::uint64_t n, const floating_point& x) {
    // With n = 2 a threshold of 0.5 becomes 0.005; the value itself is not rounded.
    return WithThreshold(x, x.Threshold() / PowerOfTen(n));
}

floating_point fewer_digits(std::uint64_t n, const floating_point& x) {
    return WithThreshold(x, x.Threshold() * PowerOfTen(n));
}

floating_point absolute_significance(std::uint64_t n, const floating_point& x) {
    // The old threshold is replaced, not scaled: n = 2 gives 100 whatever it was before.
    return WithThreshold(x, PowerOfTen(n));
}

floating_point relative_significance(std::uint64_t n, const floating_point& x) {
    // Scales with the size of the value: 1234 with n = 2 gets a threshold of 12.34. A value of
    // zero gets the threshold 0.
    return WithThreshold(x, std::fabs(x.Value()) / PowerOfTen(n));
}

// Reads the accumulated flags, not the value: 1 / (1 / 0) is 0, a finite number, but still carries
// this flag.
boolean DivideByZero(const floating_point& x) {
    return HasFlag(x, FloatingPointFlag::divisionByZero);
}
boolean Inexact(const floating_point& x) {
    return HasFlag(x, FloatingPointFlag::inexact);
}
boolean Invalid(const floating_point& x) {
    return HasFlag(x, FloatingPointFlag::invalid);
}
boolean Overflow(const floating_point& x) {
    return HasFlag(x, FloatingPointFlag::overflow);
}
boolean Underflow(const floating_point& x) {
    return HasFlag(x, FloatingPointFlag::underflow);
}
// Looks at the value alone, so it can be true for a result whose flags record an overflow or a
// division by zero on the way.
boolean IsFinite(const floating_point& x) {
    return boolean(std::isfinite(x.Value()));
}
boolean IsInfinite(const floating_point& x) {
    return boolean(std::isinf(x.Value()));
}
boolean IsNaN(const floating_point& x) {
    return boolean(std::isnan(x.Value()));
}
// False for zero, subnormal numbers, infinities and NaN.
boolean IsNormal(const floating_point& x) {
    return boolean(std::isnormal(x.Value()));
}

integer ConvertToInteger(double d) {
    // The lower bound itself is allowed, as -2^63 is both a double and the least integer.
    if (!std::isfinite(d) || d > twoToThe63 || d < -twoToThe63) throw NoSuchObject();
    // 2^63 is one more than the greatest integer, but that integer rounds to it as a double, so it
    // is mapped back instead of being refused.
    if (d == twoToThe63) return greatest_integer_of();
    // The cast drops a fraction toward zero, so the callers below apply floor or ceil first: -2.5
    // gives -3 and -2.
    return integer(static_cast<std::int64_t>(d));
}

integer IntegerFloor(const floating_point& x) {
    return ConvertToInteger(std::floor(x.Value()));
}

integer IntegerCeiling(const floating_point& x) {
    return ConvertToInteger(std::ceil(x.Value()));
}

integer asRoundedInteger(const floating_point& x) {
    const double v = x.Value();
    // Unlike ConvertToInteger, this never throws: values out of range stop at the nearest limit,
    // and NaN gives the greatest integer.
    if (std::isnan(v) || v >= twoToThe63) return greatest_integer_of();
    if (v < -twoToThe63) return least_integer_of();
    // The remainder modulo 2 in [0, 2) tells how far v lies above an even integer; halves go down.
    double r = std::fmod(v, 2.0);
    // fmod keeps the sign of v, so -2.5 gives -0.5, which becomes 1.5 here.
    if (r < 0) r += 2.0;
    // Holds for r up to 0.5, where the even integer below is the answer: 2.5 has r = 0.5 and gives
    // 2.
    double rounded = v - r;
    // Above 1.5 the next even integer is nearest: 3.7 has r = 1.7 and gives 4. Between the limits
    // the odd one is taken: 3.5 and -2.5 both have r = 1.5 and give 3 and -3.
    if (r > 1.5)
        rounded = v - (r - 2.0);
    else if (r > 0.5)
        rounded = v - (r - 1.0);
    // Checked again after rounding because casting a double outside the range of the integer type
    // is undefined.
    if (rounded >= twoToThe63) return greatest_integer_of();
    if (rounded < -twoToThe63) return least_integer_of();
    return integer(static_cast<std::int64_t>(rounded));
}

floating_point FloatingSqrt(const floating_point& x) {
    const FlaggedDouble root = FlaggedSqrt(x.Value());
    const double k = DefaultThreshold();
    const double tx = x.Threshold();
    const double threshold = std::hypot(std::hypot(tx * root.value, k * x.Value()), tx * k);
    // The flags of x are kept beside those of the root, so an earlier inexact step still shows.
    return floating_point(root.value, threshold, root.raised | x.Flags());
}

floating_point IntegerSqrt(const integer& n) {
    // Converting first means that rounding of a large integer is recorded in the flags of the
    // root.
    return FloatingSqrt(asFloatingPoint(n));
}

// Value and threshold go to the formatter; the flags do not appear in the text.
inspector_string asString(const floating_point& x) {
    return TextOf(MakeAsciiFloatingPoint(x.Value(), x.Threshold()));
}

inspector_string asScientificNotation(const floating_point& x) {
    return TextOf(ScientificNotation(x.Value(), x.Threshold()));
}

inspector_string asStandardNotation(const floating_point& x) {
    return TextOf(StandardNotation(x.Value(), x.Threshold()));
}

// One of the two initializers must run before the first Add or Multiply, and it discards the state
// of an earlier run.
void floating_point_aggregate::InitializeSum() {
    state = floating_point();
}

void floating_point_aggregate::InitializeProduct() {
    // One is neutral for the product, and the tiny threshold keeps the first factor's own
    // threshold practically unchanged.
    state = floating_point(1, DBL_MIN, 0);
}

void floating_point_aggregate::Add(Of, const floating_point& x) {
    // Through operator+ the thresholds grow as root of squares and the flags accumulate. Rounding
    // makes the result depend on the order of the input.
    state = state + x;
}

void floating_point_aggregate::Multiply(Of, const floating_point& x) {
    state = state * x;
}

// With no input this returns the initial state: 0 for a sum and 1 for a product.
floating_point floating_point_aggregate::FirstFinal() {
    return state;
}

// An aggregate has a single result, so asking for another ends the iteration.
floating_point floating_point_aggregate::NextFinal() {
    throw NoSuchObject();
}

// Sorting needs a strict weak order, which plain < does not give once NaN occurs. Here NaN comes
// after every number, infinity included, and all NaNs are equivalent.
bool RelevanceLess<floating_point>::operator()(const floating_point& a,
                                               const floating_point& b) const {
    // Testing `a` first makes NaN against NaN false in both directions; with the two tests
    // swapped, each would count as less than the other.
    if (std::isnan(a.Value())) return false;
    if (std::isnan(b.Value())) return true;
    return a.Value() < b.Value();
}

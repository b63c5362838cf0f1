// "product", "mean" and "standard deviation".
#include "relevance/inspectors/aggregates/NumericAggregates.h"

#include "foundation/text/numerals/IntegerOverflow.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/AggregateRegistration.h"
#include "relevance/types/numeric/FloatingPointFlags.h"

void integer_product::Initialize() {
    product = 1;
    overflowed = false;
}

void integer_product::Multiply(Of, const integer& value) {
    if (overflowed) return;
    if (!CanMultiply(value.Value(), product)) {
        overflowed = true;
        return;
    }
    product *= value.Value();
}

integer integer_product::FirstFinal() {
    if (overflowed) throw NoSuchObject();
    return integer(product);
}

integer integer_product::NextFinal() {
    throw NoSuchObject();
}

void mean::Initialize() {
    sum = floating_point();
    count = integer(0);
}

void mean::AggregateFloat(Of, const floating_point& x) {
    sum = sum + x;
    count = count + integer(1);
}

void mean::AggregateInteger(Of, const integer& n) {
    AggregateFloat(Of{}, asFloatingPoint(n));
}

floating_point mean::FirstFinal() {
    return sum / count;
}

floating_point mean::NextFinal() {
    throw NoSuchObject();
}

void standard_deviation::Initialize() {
    sumOfSquares = floating_point();
    sum = floating_point();
    count = integer(0);
}

void standard_deviation::AggregateFloat(Of, const floating_point& x) {
    sumOfSquares = sumOfSquares + x * x;
    sum = sum + x;
    count = count + integer(1);
}

void standard_deviation::AggregateInteger(Of, const integer& n) {
    AggregateFloat(Of{}, asFloatingPoint(n));
}

floating_point standard_deviation::FirstFinal() {
    const floating_point m = sum / count;
    const floating_point q = sumOfSquares / count;
    const FlaggedDouble square =
        FlaggedOperation(FloatingOperation::multiply, m.Value(), m.Value());
    FlaggedDouble variance = FlaggedOperation(FloatingOperation::subtract, q.Value(), square.value);
    // The variance is never negative, but rounding can make the difference so (three values 0.1
    // give one just below zero), and its root would be NaN. A NaN from no values stays NaN.
    if (variance.value < 0) variance.value = 0;
    const FlaggedDouble deviation = FlaggedSqrt(variance.value);
    return floating_point(deviation.value, m.Threshold(),
                          m.Flags() | q.Flags() | square.raised | variance.raised |
                              deviation.raised);
}

floating_point standard_deviation::NextFinal() {
    throw NoSuchObject();
}

namespace {

const AggregatePropertyOfObject<integer_product, integer, integer>
    product("product", "products", &integer_product::Initialize, &integer_product::Multiply,
            &integer_product::FirstFinal, &integer_product::NextFinal, DependsOnlyOnParameters);
const AggregatePropertyOfObject<mean, floating_point, floating_point>
    meanOfFloats("mean", "means", &mean::Initialize, &mean::AggregateFloat, &mean::FirstFinal,
                 &mean::NextFinal, DependsOnlyOnParameters);
const AggregatePropertyOfObject<mean, floating_point, integer>
    meanOfIntegers("mean", "means", &mean::Initialize, &mean::AggregateInteger, &mean::FirstFinal,
                   &mean::NextFinal, DependsOnlyOnParameters);
const AggregatePropertyOfObject<standard_deviation, floating_point, floating_point>
    deviationOfFloats("standard deviation", "standard deviations", &standard_deviation::Initialize,
                      &standard_deviation::AggregateFloat, &standard_deviation::FirstFinal,
                      &standard_deviation::NextFinal, DependsOnlyOnParameters);
const AggregatePropertyOfObject<standard_deviation, floating_point, integer>
    deviationOfIntegers("standard deviation", "standard deviations",
                        &standard_deviation::Initialize, &standard_deviation::AggregateInteger,
                        &standard_deviation::FirstFinal, &standard_deviation::NextFinal,
                        DependsOnlyOnParameters);

} // namespace

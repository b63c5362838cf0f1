// The relevance types "integer" and "integer range": integer literals' type with its numbered
// and named world properties, comparisons and aggregates, arithmetic operators, bits, absolute
// value, the extreme values and the casts between integers and strings; and the two bounds of a
// range.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/core/IntegerRange.h"

integer LowerBoundOf(const integer_range& range) {
    return range.lower;
}

integer UpperBoundOf(const integer_range& range) {
    return range.upper;
}

namespace {

using Arithmetic = integer (*)(const integer&, const integer&);
using Unary = integer (*)(const integer&);
using FromText = integer (*)(const inspector_string&);
using ToText = inspector_string (*)(const integer&);
using FromNumber = integer (*)(std::uint64_t);

const Type<integer, FingerprintingChoice::fingerprinted> integerType;
const NumberedGlobalProperty<integer>
    integerOfNumber("integer", "integers", FromNumber(&integer_of), DependsOnlyOnParameters);
// "=", "<", "<=", "unique values" with "integer with multiplicity", "minimum", "maximum" and
// "extrema".
const ComparableInspectorRegistration<integer> comparable(DependsOnlyOnParameters);
const UnaryOperatorMinus<integer, integer> negation(DependsOnlyOnParameters, Unary(&operator-));
const OperatorPlus<integer, integer, integer> plus(DependsOnlyOnParameters, Arithmetic(&operator+));
const BinaryOperatorMinus<integer, integer, integer> minus(DependsOnlyOnParameters,
                                                           Arithmetic(&operator-));
const OperatorTimes<integer, integer, integer> times(DependsOnlyOnParameters,
                                                     Arithmetic(&operator*));
const OperatorDivide<integer, integer, integer> divide(DependsOnlyOnParameters,
                                                       Arithmetic(&operator/));
const OperatorModulo<integer, integer, integer> modulo(DependsOnlyOnParameters,
                                                       Arithmetic(&operator%));
const NumberedProperty<integer, boolean> bit("bit", "bits", &bit_of, DependsOnlyOnParameters);
const Property<integer, integer> absoluteValue("absolute value", "absolute values",
                                               &absolute_value_of, DependsOnlyOnParameters);
const GlobalProperty<integer> greatestInteger("greatest integer", "greatest integers",
                                              &greatest_integer_of, DependsOnlyOnParameters);
const GlobalProperty<integer> leastInteger("least integer", "least integers", &least_integer_of,
                                           DependsOnlyOnParameters);
const NamedGlobalProperty<integer> integerOfText("integer", "integers", FromText(&integer_of),
                                                 DependsOnlyOnParameters);
const Cast<inspector_string, integer> stringAsInteger("integer", FromText(&asInteger),
                                                      DependsOnlyOnParameters);
const Cast<integer, inspector_string> integerAsString("string", ToText(&asString),
                                                      DependsOnlyOnParameters);
const Cast<integer, integer> integerAsInteger("integer", Unary(&asInteger),
                                              DependsOnlyOnParameters);

// The bounds of a range come from state outside the expression: never fingerprinted.
const Type<integer_range, FingerprintingChoice::notFingerprinted> integerRangeType;
const Property<integer_range, integer> lowerBound("lower bound", "lower bounds", &LowerBoundOf,
                                                  UnknownDependency);
const Property<integer_range, integer> upperBound("upper bound", "upper bounds", &UpperBoundOf,
                                                  UnknownDependency);

} // namespace

// The relevance type "floating point": comparisons and their aggregates, arithmetic with floating
// points and integers, "sum" and "product", the significance phrases, the flag and class tests,
// rounding to integers, square roots, the text casts and the phrases that read text. Every
// result depends only on its operands.
#include "relevance/engine/templates/AggregateRegistration.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/numeric/FloatingPoint.h"

namespace {

using Float = floating_point;
using Both = Float (*)(const Float&, const Float&);
using IntegerLeft = Float (*)(const integer&, const Float&);
using IntegerRight = Float (*)(const Float&, const integer&);
using CompareLeft = boolean (*)(const integer&, const Float&);
using CompareRight = boolean (*)(const Float&, const integer&);
using Unary = Float (*)(const Float&);
using Numbered = Float (*)(std::uint64_t, const Float&);
using Test = boolean (*)(const Float&);
using Rounding = integer (*)(const Float&);
using ToText = inspector_string (*)(const Float&);
using Aggregate = floating_point_aggregate;
// Passing this is a promise about the registered function: the same operands must give the same
// value, threshold and flags. FlaggedOperation and its siblings help keep it by clearing the
// thread's exception flags before computing, so leftovers from earlier work never reach a result.
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<Float, FingerprintingChoice::notFingerprinted> floatingPointType;
// "=", "<", "<=", "unique values" with "floating point with multiplicity", "minimum",
// "maximum" and "extrema".
const ComparableInspectorRegistration<Float> comparable(pure);
// operator- names an overload set here (one operand, two operands, integer on either side), so the
// alias cast is what picks the one-operand form.
const UnaryOperatorMinus<Float, Float> negate(pure, Unary(&operator-));

const OperatorPlus<Float, Float, Float> add(pure, Both(&operator+));
const BinaryOperatorMinus<Float, Float, Float> subtract(pure, Both(&operator-));
const OperatorTimes<Float, Float, Float> multiply(pure, Both(&operator*));
const OperatorDivide<Float, Float, Float> divide(pure, Both(&operator/));
// The integer is converted inside the flag window of FlaggedOperation, so a lossy conversion marks
// the result too. Operand order matters for the next "-" and "/": 1 - x is not x - 1.
const OperatorPlus<integer, Float, Float> addToInteger(pure, IntegerLeft(&operator+));
const BinaryOperatorMinus<integer, Float, Float> subtractFromInteger(pure, IntegerLeft(&operator-));
const OperatorTimes<integer, Float, Float> multiplyInteger(pure, IntegerLeft(&operator*));
const OperatorDivide<integer, Float, Float> divideInteger(pure, IntegerLeft(&operator/));

// The running value goes through InitializeSum, then Add for each argument, then FirstFinal;
// NextFinal ends the results by throwing NoSuchObject. With no argument added, the state is still
// the initial 0.
const AggregatePropertyOfObject<Aggregate, Float, Float>
    sum("sum", "sums", &Aggregate::InitializeSum, &Aggregate::Add, &Aggregate::FirstFinal,
        &Aggregate::NextFinal, pure);
// Flags and infinities stick to the running value, so the order of arguments can matter: 1e200,
// 1e200, 1e-200 ends at +infinity with the overflow flag, while 1e200, 1e-200, 1e200 stays finite
// near 1e200.
const AggregatePropertyOfObject<Aggregate, Float, Float>
    product("product", "products", &Aggregate::InitializeProduct, &Aggregate::Multiply,
            &Aggregate::FirstFinal, &Aggregate::NextFinal, pure);

const OperatorPlus<Float, integer, Float> addInteger(pure, IntegerRight(&operator+));
const BinaryOperatorMinus<Float, integer, Float> subtractInteger(pure, IntegerRight(&operator-));
const OperatorTimes<Float, integer, Float> multiplyByInteger(pure, IntegerRight(&operator*));
// A zero divisor does not fail as it does in integer division: 1.0 / 0 gives +infinity with the
// division flag, and 0.0 / 0 gives a NaN with the invalid flag.
const OperatorDivide<Float, integer, Float> divideByInteger(pure, IntegerRight(&operator/));

// asFloatingPoint has an integer and a text overload; the operand type in the template arguments
// decides which is taken. 2^53 + 1 does not fit a double exactly, so it arrives with the inexact
// flag.
const Cast<integer, Float> integerAsFloatingPoint("floating point", &asFloatingPoint, pure);

// A value with threshold 10^-15 gives 10^-15, itself carrying the threshold 10^-17.
const Property<Float, Float> thresholdOf("significance threshold", "significance thresholds",
                                         &significance_threshold, pure);
const Property<Float, Float> placeOf("significance place", "significance places",
                                     Unary(&absolute_significance), pure);
// For the value 1000 with threshold 10^-15 this is 3 - (-15) = 18. In FlaggedRelativePlace a zero
// value gives log10(0), which is -infinity and raises the division flag.
const Property<Float, Float> relativePlace("relative significance place",
                                           "relative significance places",
                                           Unary(&relative_significance), pure);
// Only the threshold moves: with n = 3, 10^-15 becomes 10^-18 here and 10^-12 under "less
// significance".
const NumberedProperty<Float, Float> moreSignificance("more significance", "more significances",
                                                      &more_digits, pure);
const NumberedProperty<Float, Float> lessSignificance("less significance", "less significances",
                                                      &fewer_digits, pure);
// Shares its phrase with placeOf, and the number tells them apart: without one the phrase reads
// the place, with one it returns the operand with a new threshold, so 2 sets it to 100 whatever it
// was before.
const NumberedProperty<Float, Float> placeByNumber("significance place", "significance places",
                                                   Numbered(&absolute_significance), pure);
// Scales with the value: 1234.5 with n = 3 gets the threshold 1.2345.
const NumberedProperty<Float, Float> relativePlaceByNumber("relative significance place",
                                                           "relative significance places",
                                                           Numbered(&relative_significance), pure);

// The flag tests tell what happened while the value was computed, not what it is now: 1 / (1e200 *
// 1e200) is a finite 0 that still answers true to "overflow".
const Property<Float, boolean> dividedByZeroTest("divided by zero", "divided by zeroes",
                                                 Test(&DivideByZero), pure);
const Property<Float, boolean> inexactTest("inexact", "inexacts", Test(&Inexact), pure);
const Property<Float, boolean> invalidTest("invalid", "invalids", Test(&Invalid), pure);
const Property<Float, boolean> overflowTest("overflow", "overflows", Test(&Overflow), pure);
const Property<Float, boolean> underflowTest("underflow", "underflows", Test(&Underflow), pure);
const Property<Float, boolean> finiteTest("finite", "finites", Test(&IsFinite), pure);
const Property<Float, boolean> infiniteTest("infinite", "infinites", Test(&IsInfinite), pure);
const Property<Float, boolean> nanTest("nan", "nans", Test(&IsNaN), pure);
const Property<Float, boolean> normalTest("normal", "normals", Test(&IsNormal), pure);

// Both operand orders are registered for each relation because neither follows from negating the
// other: with a NaN, n <= x and x < n are both false.
const RelationEqual<integer, Float> equalLeft(pure, CompareLeft(&operator==));
const RelationLessOrEqual<integer, Float> lessOrEqualLeft(pure, CompareLeft(&operator<=));
const RelationLess<integer, Float> lessLeft(pure, CompareLeft(&operator<));
const RelationEqual<Float, integer> equalRight(pure, CompareRight(&operator==));
const RelationLessOrEqual<Float, integer> lessOrEqualRight(pure, CompareRight(&operator<=));
const RelationLess<Float, integer> lessRight(pure, CompareRight(&operator<));

// -2.5 gives -3 here and -2 from "integer ceiling".
const Property<Float, integer> integerFloor("integer floor", "integer floors",
                                            Rounding(&IntegerFloor), pure);
const Property<Float, integer> integerCeiling("integer ceiling", "integer ceilings",
                                              Rounding(&IntegerCeiling), pure);
const Property<Float, Float> sqrtOfFloatingPoint("sqrt", "sqrts", &FloatingSqrt, pure);
const Property<integer, Float> sqrtOfInteger("sqrt", "sqrts", &IntegerSqrt, pure);

// Unlike floor and ceiling this cast picks the nearest integer, and it cannot signal a bad
// operand: 1e300 and a NaN both come out as 2^63 - 1, so test "finite" first where that matters.
const Cast<Float, integer> asInteger("integer", Rounding(&asRoundedInteger), pure);
const Cast<Float, inspector_string> asText("string", ToText(&asString), pure);
const Cast<Float, inspector_string> asScientific("scientific notation",
                                                 ToText(&asScientificNotation), pure);
// The text form that can throw: 10^15 and above has no standard notation, while "string" switches
// notation by size.
const Cast<Float, inspector_string> asStandard("standard notation", ToText(&asStandardNotation),
                                               pure);
const Cast<inspector_string, Float> textAsFloatingPoint("floating point", &asFloatingPoint, pure);

// Must take the text overload of MakeFloatingPoint: the one for a double reads whatever flags the
// thread holds, which would not depend on the operand alone.
const NamedGlobalProperty<Float> readText("floating point", "floating points", &MakeFloatingPoint,
                                          pure);
const PropertyByIndexOfWorld<Float, Float> byIndex("floating point", "floating points",
                                                   &FloatingPointFromFloatingPoint, pure);
const Cast<Float, Float> copyCast("floating point", &FloatingPointFromFloatingPoint, pure);

} // namespace

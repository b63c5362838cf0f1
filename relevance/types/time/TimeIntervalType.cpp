// The relevance type "time interval": the unit intervals from a microsecond to a week, the
// comparisons and aggregates, arithmetic with intervals and integers, the extreme intervals and
// the two text conversions. Every result depends only on its operands.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/time/TimeIntervalValue.h"

namespace {

using Interval = time_interval;
using IntervalOp = Interval (*)(const Interval&, const Interval&);
using Unary = Interval (*)(const Interval&);
using Scale = Interval (*)(const Interval&, const integer&);
using ScaleLeft = Interval (*)(const integer&, const Interval&);
using Ratio = integer (*)(const Interval&, const Interval&);
using FromText = Interval (*)(const inspector_string&);
using ToText = inspector_string (*)(const Interval&);
// Shared by the registrations below that take a fingerprint function. An entry whose result reads
// the clock or the local zone could not use it.
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

// Objects at namespace scope in one file are initialized from top to bottom, so the type comes
// before the entries that use it.
const Type<Interval, FingerprintingChoice::fingerprinted> timeIntervalType;

// The unit functions are passed by address, not called here.
const GlobalProperty<Interval> microsecond("microsecond", "microseconds", &microsecond_of, pure);
const GlobalProperty<Interval> millisecond("millisecond", "milliseconds", &millisecond_of, pure);
const GlobalProperty<Interval> second("second", "seconds", &second_of, pure);
const GlobalProperty<Interval> minute("minute", "minutes", &minute_of, pure);
const GlobalProperty<Interval> hour("hour", "hours", &hour_of, pure);
const GlobalProperty<Interval> day("day", "days", &day_of, pure);
const GlobalProperty<Interval> week("week", "weeks", &week_of, pure);

// "=", "<", "<=", "unique values" with "time interval with multiplicity", "minimum", "maximum"
// and "extrema".
const ComparableInspectorRegistration<Interval> comparable(pure);
// operator- is overloaded, so the cast to a pointer type picks the function: Unary takes the
// negation, IntervalOp the subtraction.
const UnaryOperatorMinus<Interval, Interval> unaryMinus(pure, Unary(&operator-));
const OperatorPlus<Interval, Interval, Interval> add(pure, IntervalOp(&operator+));
const BinaryOperatorMinus<Interval, Interval, Interval> subtract(pure, IntervalOp(&operator-));
// Each registration fixes the type of its left and right operand, so "hour * 2" and "2 * hour"
// need one entry each.
const OperatorTimes<Interval, integer, Interval> multiply1(pure, Scale(&operator*));
const OperatorTimes<integer, Interval, Interval> multiply2(pure, ScaleLeft(&operator*));
// Dividing by an interval gives a plain integer (week / day is 7), dividing by an integer gives an
// interval (hour / 2 is 30 minutes).
const OperatorDivide<Interval, Interval, integer> divide1(pure, Ratio(&operator/));
const OperatorDivide<Interval, integer, Interval> divide2(pure, Scale(&operator/));
const OperatorModulo<Interval, Interval, Interval> modulo(pure, IntervalOp(&operator%));
// The least interval has no absolute value within 64 bits, so it gives NoSuchObject.
const Property<Interval, Interval> absoluteValue("absolute value", "absolute values",
                                                 Unary(&absolute_value_of), pure);
// The ends of the 64-bit range: adding a microsecond to the greatest interval gives no value
// instead of wrapping round to the least.
const GlobalProperty<Interval> greatest("greatest time interval", "greatest time intervals",
                                        &greatest_time_interval_of, pure);
const GlobalProperty<Interval> least("least time interval", "least time intervals",
                                     &least_time_interval_of, pure);
// The property and the cast from string below end in the same reader, as StringToTimeInterval only
// forwards to time_interval_of. Both accept the same texts and fail alike.
const NamedGlobalProperty<Interval> timeIntervalByName("time interval", "time intervals",
                                                       FromText(&time_interval_of), pure);
const Cast<inspector_string, Interval> castFromString("time interval",
                                                      FromText(&StringToTimeInterval), pure);
// Interval text names no zone, so this cast can be pure, while the string cast of times depends on
// the local zone.
const Cast<Interval, inspector_string> castToString("string", ToText(&asString), pure);

} // namespace

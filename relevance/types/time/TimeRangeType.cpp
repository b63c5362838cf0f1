// The relevance type "time range": ranges made with "&" from times, intervals and other ranges,
// their ends and length, cuts at a time or to a length, hull ("+") and intersection ("*"),
// containment, equality, unique values and the text form. Every result depends only on the
// operands, except the text form, which prints in the local zone in force and so records the
// global dependency on it.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/time/TimeRange.h"
#include "relevance/types/time/TimeZoneValue.h"

namespace {

using Range = time_range;
using Interval = time_interval;
using ToText = inspector_string (*)(const Range&);
constexpr FingerprintFunction pure = DependsOnlyOnParameters;
constexpr FingerprintFunction localZone = &DependsOn<&TimeZoneDependency>;

template <class L, class R>
using OperatorAnd = OperatorConcatenate<L, R, Range>;

const Type<Range, FingerprintingChoice::fingerprinted> timeRangeType;
// "unique values" with "time range with multiplicity" and its "multiplicity"; ranges have no
// extrema.
const UniqueValuesInspectorRegistration<Range> uniqueValues(pure);
const RelationEqual<Range, Range> equal(pure);
const OperatorAnd<moment, moment> between(pure, &RangeBetweenMoments);
const OperatorAnd<moment, Interval> after(pure, &RangeAfterMoment);
const OperatorAnd<Interval, moment> before(pure, &RangeBeforeMoment);
const OperatorAnd<Range, moment> rangeToMoment(pure, &RangeFromRangeToMoment);
const OperatorAnd<moment, Range> momentToRange(pure, &RangeFromMomentToRange);
const OperatorAnd<Range, Range> around(pure, &RangeAroundRanges);
const Prop start("start", "starts", &StartOfTimeRange, pure);
const Prop end("end", "ends", &EndOfTimeRange, pure);
const Prop length("length", "lengths", &LengthOfTimeRange, pure);
const OperatorPlus<Range, Range, Range> hull(pure, &operator+);
const OperatorTimes<Range, Range, Range> intersection(pure, &operator*);
const RelationContains<Range, moment> containsMoment(pure, &RangeContainsMoment);
const RelationContains<Range, Range> containsRange(pure, &RangeContainsRange);
const Prop rangeBefore("range before", "ranges before", &TimeRangeBefore, pure);
const Prop rangeAfter("range after", "ranges after", &TimeRangeAfter, pure);
const Prop initialPart("initial part", "initial parts", &InitialTimeRange, pure);
const Prop finalPart("final part", "final parts", &FinalTimeRange, pure);
const Cast<Range, inspector_string> castToString("string", ToText(&asString), localZone);

} // namespace

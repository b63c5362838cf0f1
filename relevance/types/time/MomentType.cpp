// The relevance type "time": times read from text in the zone the text names, in the local zone
// or in universal time; the clock; comparisons and aggregates; arithmetic with time intervals;
// and the local and universal text forms. Readings and printings in the local zone record the
// global dependency "TimeZoneDependency"; "now" depends on the clock and is never fingerprinted.
//
// The "local date" and "universal date" casts belong with the date type, which builds them on
// LocalDateOf and UniversalDateOf.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/time/Moment.h"
#include "relevance/types/time/TimeZoneValue.h"

namespace {

using Interval = time_interval;
using FromText = moment (*)(const inspector_string&);
using ToText = inspector_string (*)(const moment&);
using Moved = moment (*)(const moment&, const Interval&);
using MovedLeft = moment (*)(const Interval&, const moment&);
using Difference = Interval (*)(const moment&, const moment&);
constexpr FingerprintFunction pure = DependsOnlyOnParameters;
constexpr FingerprintFunction local = &DependsOn<&TimeZoneDependency>;

const Type<moment, FingerprintingChoice::fingerprinted> timeType;
const NamedGlobalProperty<moment> makeTime("time", "times", FromText(&time_of), pure);
const NamedGlobalProperty<moment> makeLocalTime("local time", "local times",
                                                FromText(&local_time_of), local);
const NamedGlobalProperty<moment> makeUniversalTime("universal time", "universal times",
                                                    FromText(&universal_time_of), pure);
const Cast<inspector_string, moment> castToMoment("time", FromText(&asTime), pure);
const Cast<inspector_string, moment> castToLocalMoment("local time", FromText(&asLocalTime), local);
const Cast<inspector_string, moment> castToUniversalMoment("universal time",
                                                           FromText(&asUniversalTime), pure);
const GlobalProperty<moment> now("now", "nows", &moment_now);
// "=", "<", "<=", "unique values" with "time with multiplicity", "minimum", "maximum" and
// "extrema".
const ComparableInspectorRegistration<moment> comparable(pure);
const OperatorPlus<moment, Interval, moment> plus1(pure, Moved(&operator+));
const OperatorPlus<Interval, moment, moment> plus2(pure, MovedLeft(&operator+));
const BinaryOperatorMinus<moment, Interval, moment> minus1(pure, Moved(&operator-));
const BinaryOperatorMinus<moment, moment, Interval> minus2(pure, Difference(&operator-));
const Cast<moment, inspector_string> castToString("string", ToText(&asString), local);
const Cast<moment, inspector_string> castToLocalString("local string", ToText(&asLocalString),
                                                       local);
const Cast<moment, inspector_string> castToUniversalString("universal string",
                                                           ToText(&asUniversalString), pure);

} // namespace

// The relevance type "time zone": the universal and local zones, zones read from text and
// printed, moved by time intervals, compared for equality and collected as unique values. The
// local zone records the global dependency "TimeZoneDependency"; everything else depends only on
// its operands. No order relation is registered.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/time/TimeZoneValue.h"

namespace {

using Zone = time_zone;
using Interval = time_interval;
using FromText = Zone (*)(const inspector_string&);
using ToText = inspector_string (*)(const Zone&);
using Moved = Zone (*)(const Zone&, const Interval&);
using MovedLeft = Zone (*)(const Interval&, const Zone&);
using Difference = Interval (*)(const Zone&, const Zone&);
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<Zone, FingerprintingChoice::fingerprinted> timeZoneType;
// Registered here, during static initialisation, so that the set of global dependencies is
// settled before anything is evaluated.
const DependencyNode& timeZoneDependency = TimeZoneDependency();

const GlobalProperty<Zone> universalZone("universal time zone", "universal time zones",
                                         &universal_time_zone_of, pure);
const GlobalProperty<Zone> localZone("local time zone", "local time zones", &local_time_zone_of,
                                     &DependsOn<&TimeZoneDependency>);
const OperatorPlus<Zone, Interval, Zone> add1(pure, Moved(&operator+));
const OperatorPlus<Interval, Zone, Zone> add2(pure, MovedLeft(&operator+));
const BinaryOperatorMinus<Zone, Interval, Zone> subtract1(pure, Moved(&operator-));
const BinaryOperatorMinus<Zone, Zone, Interval> subtract2(pure, Difference(&operator-));
const RelationEqual<Zone, Zone> equalFunc(pure);
const NamedGlobalProperty<Zone> makeZone("time zone", "time zones", FromText(&time_zone_of), pure);
const Cast<inspector_string, Zone> castToZone("time zone", FromText(&asTimeZone), pure);
const Cast<Zone, inspector_string> castToString("string", ToText(&asString), pure);
const UniqueValuesInspectorRegistration<Zone> uniqueValues(pure);

} // namespace

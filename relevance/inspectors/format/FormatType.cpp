// The relevance type "format" and its vocabulary, registered in this order: the type, "+" with
// each kind of argument, the string cast and the "format" property of the world.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/format/Format.h"

namespace {

template <class R>
using Plus = OperatorPlus<format, R, format>;

const Type<format, FingerprintingChoice::notFingerprinted> formatType;
const Plus<inspector_string> plusString(DependsOnlyOnParameters, &operator+);
const Plus<integer> plusInteger(DependsOnlyOnParameters, &operator+);
const Plus<time_interval> plusInterval(DependsOnlyOnParameters, &operator+);
const Plus<moment> plusTime(DependsOnlyOnParameters, &operator+);
const Plus<time_of_day> plusTimeOfDay(DependsOnlyOnParameters, &operator+);
const Plus<day_of_week> plusDayOfWeek(DependsOnlyOnParameters, &operator+);
const Plus<inspector_date> plusDate(DependsOnlyOnParameters, &operator+);
const Plus<format> plusFormat(DependsOnlyOnParameters, &operator+);
const Cast<format, inspector_string> formatAsString("string", &AsString, DependsOnlyOnParameters);
const Prop makeFormat("format", "formats", &Format, DependsOnlyOnParameters);

} // namespace

// The "smf value" (its type, and its casts to string, integer, boolean and "smf time" by the
// type it has) and the "smf time" (seconds, nanoseconds and its string).
#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "relevance/engine/expressions/ValueNotConverted.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/solaris/smf/SMFValues.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>
#include <limits>

namespace {

bool IsTextType(scf_type_t type) {
    switch (type) {
    case SCF_TYPE_ASTRING:
    case SCF_TYPE_USTRING:
    case SCF_TYPE_URI:
    case SCF_TYPE_FMRI:
    case SCF_TYPE_HOST:
    case SCF_TYPE_HOSTNAME:
    case SCF_TYPE_NET_ADDR_V4:
    case SCF_TYPE_NET_ADDR_V6:
        return true;
    default:
        return false;
    }
}

inspector_string type_of_smf_value(Of, const smf_value& v) {
    return SMFText(SolSCF::typeAsString(v.type));
}

integer smf_value_as_integer(const smf_value& v) {
    if (v.type == SCF_TYPE_INTEGER) return integer(SolSCF::getInteger(*v.value));
    if (v.type != SCF_TYPE_COUNT) throw ValueNotConverted();
    const std::uint64_t count = SolSCF::getCount(*v.value);
    if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        throw RequiredValueWouldOverflow();
    return integer(static_cast<std::int64_t>(count));
}

smf_time smf_value_as_time(const smf_value& v) {
    if (v.type != SCF_TYPE_TIME) throw ValueNotConverted();
    smf_time time;
    SolSCF::getTime(*v.value, time.seconds, time.nanoseconds);
    return time;
}

inspector_string smf_value_as_string(const smf_value& v) {
    switch (v.type) {
    case SCF_TYPE_BOOLEAN:
        return SMFText(SolSCF::getBoolean(*v.value) ? "True" : "False");
    case SCF_TYPE_COUNT:
    case SCF_TYPE_INTEGER:
        return SMFText(std::to_string(smf_value_as_integer(v).Value()));
    case SCF_TYPE_TIME: {
        const smf_time time = smf_value_as_time(v);
        return SMFText(smf_time::toString(time.seconds, time.nanoseconds));
    }
    default:
        break;
    }
    if (IsTextType(v.type)) return SMFText(SolSCF::getAString(*v.value));
    return SMFText("");
}

boolean smf_value_as_boolean(const smf_value& v) {
    if (v.type != SCF_TYPE_BOOLEAN) throw ValueNotConverted();
    return boolean(SolSCF::getBoolean(*v.value));
}

integer seconds_of_smf_time(Of, const smf_time& t) {
    return integer(t.seconds);
}

integer nanoseconds_of_smf_time(Of, const smf_time& t) {
    return integer(t.nanoseconds);
}

inspector_string smf_time_as_string(const smf_time& t) {
    return SMFText(smf_time::toString(t.seconds, t.nanoseconds));
}

const Type<smf_value, FingerprintingChoice::notFingerprinted> smfValueType;
const Prop typeOfSMFValue("type", "types", &type_of_smf_value);
const Cast<smf_value, inspector_string> smfValueAsString("string", &smf_value_as_string,
                                                         DependsOnlyOnParameters);
const Cast<smf_value, integer> smfValueAsInteger("integer", &smf_value_as_integer,
                                                 DependsOnlyOnParameters);
const Cast<smf_value, boolean> smfValueAsBoolean("boolean", &smf_value_as_boolean,
                                                 DependsOnlyOnParameters);
const Cast<smf_value, smf_time> smfValueAsTime("smf time", &smf_value_as_time,
                                               DependsOnlyOnParameters);
const Type<smf_time, FingerprintingChoice::notFingerprinted> smfTimeType;
const Prop secondsOfSMFTime("seconds value", "seconds values", &seconds_of_smf_time);
const Prop nanosecondsOfSMFTime("nanoseconds value", "nanoseconds values",
                                &nanoseconds_of_smf_time);
const Cast<smf_time, inspector_string> smfTimeAsString("string", &smf_time_as_string,
                                                       DependsOnlyOnParameters);

} // namespace

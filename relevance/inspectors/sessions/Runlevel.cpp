// The relevance "runlevel": the current run level and the time it was entered, from the
// run-level record of the login accounting file.
#include "platform/logins/UnixLoginRecords.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/Moment.h"
#include "relevance/types/time/TimeIntervalValue.h"

#include <cstdint>
#include <string>

namespace {

class runlevel {
public:
    static constexpr const char* inspectorTypeName = "runlevel";

    char value = 0;
    std::int32_t time = 0;

    moment EffectiveTime() const { return january_1_1970 + second_of() * integer(time); }
};

runlevel runlevel_impl() {
    const std::optional<UnixPlatform::LoginRecord> record = UnixPlatform::ReadRunLevelRecord();
    constexpr std::string_view prefix = "run-level ";
    if (!record || record->line.size() <= prefix.size() ||
        record->line.compare(0, prefix.size(), prefix) != 0)
        throw NoSuchObject();
    runlevel level;
    level.value = record->line[prefix.size()];
    level.time = static_cast<std::int32_t>(record->time);
    return level;
}

inspector_string charToInspectorString(char c) {
    return UTF8String(c == '\0' ? std::string() : std::string(1, c));
}

runlevel Runlevel_of_world() {
    return runlevel_impl();
}

inspector_string Value_of_runlevel(Of, const runlevel& level) {
    return charToInspectorString(level.value);
}

moment EffectiveTime_of_runlevel(Of, const runlevel& level) {
    return level.EffectiveTime();
}

inspector_string RunlevelAsString(const runlevel& level) {
    return charToInspectorString(level.value);
}

const Type<runlevel, FingerprintingChoice::notFingerprinted> runlevelType;
const Prop runlevelOfWorld("runlevel", "runlevels", &Runlevel_of_world);
const Prop value("value", "values", &Value_of_runlevel);
const Prop effectiveTime("effective time", "effective times", &EffectiveTime_of_runlevel);
const Cast<runlevel, inspector_string> asString("string", &RunlevelAsString,
                                                DependsOnlyOnParameters);

} // namespace

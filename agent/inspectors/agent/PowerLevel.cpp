// The relevance "power level" of the computer: its string form and its battery and supply tests.
#include "agent/inspectors/agent/PowerLevel.h"

#include "foundation/core/textview/StdTextViews.h"
#include "platform/power/UnixBatteryState.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Boolean.h"

#include <cstdint>
#include <string>

power_level PowerLevel_of_world() {
    std::int32_t flags = 0;
    std::int32_t value = 255;
    UnixPlatform::GetBatteryState(flags, value);
    return power_level(flags, value);
}

inspector_string AsString(const power_level& level) {
    using namespace UnixPlatform;
    const std::int32_t flags = level.Flags();
    std::string text = (flags & cBatteryFull)     ? "full battery power "
                       : (flags & cBatteryNormal) ? "normal battery power "
                       : (flags & cBatteryLow)    ? "low battery power "
                                                  : "";
    text += (flags & cPowerPluggedIn) ? "plugged in"
            : (flags & cPowerOnUPS)   ? "on ups"
                                      : "unplugged";
    return UTF8ToInspectorString(StdToUTF8Ref(text));
}

namespace {

template <std::int32_t bit>
boolean HasFlag(Of, const power_level& level) {
    return boolean((level.Flags() & bit) != 0);
}

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<power_level, FingerprintingChoice::notFingerprinted> powerLevelType;
const Prop powerLevel("power level", "power levels", &PowerLevel_of_world, pure);
const Cast<power_level, inspector_string> asString("string", &AsString, pure);
const Prop full("full", "fulls", &HasFlag<UnixPlatform::cBatteryFull>, pure);
const Prop normal("normal", "normals", &HasFlag<UnixPlatform::cBatteryNormal>, pure);
const Prop low("low", "lows", &HasFlag<UnixPlatform::cBatteryLow>, pure);
const Prop plugged("plugged", "pluggeds", &HasFlag<UnixPlatform::cPowerPluggedIn>, pure);
const Prop ups("ups", "upss", &HasFlag<UnixPlatform::cPowerOnUPS>, pure);

} // namespace

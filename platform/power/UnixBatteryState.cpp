// The power state of this platform: a full battery, plugged in.
#include "platform/power/UnixBatteryState.h"

namespace UnixPlatform {

void GetBatteryState(std::int32_t& flags, std::int32_t&) {
    flags = cBatteryFull | cPowerPluggedIn;
}

} // namespace UnixPlatform

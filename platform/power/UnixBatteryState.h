// The power state of the computer as the power-level inspector and power save read it: flag bits
// for the battery's charge (1 full, 2 normal, 4 low) and the supply (64 on an uninterruptible
// power supply, 128 plugged in). This platform reports no battery, so it always answers a full
// battery on mains power.
#pragma once

#include <cstdint>

namespace UnixPlatform {

inline constexpr std::int32_t cBatteryFull = 0x01;
inline constexpr std::int32_t cBatteryNormal = 0x02;
inline constexpr std::int32_t cBatteryLow = 0x04;
inline constexpr std::int32_t cPowerOnUPS = 0x40;
inline constexpr std::int32_t cPowerPluggedIn = 0x80;

// Sets `flags` to the power state; `value`, a second figure some platforms report, is left as
// it is here.
void GetBatteryState(std::int32_t& flags, std::int32_t& value);

} // namespace UnixPlatform

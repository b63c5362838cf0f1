// power_level: the relevance "power level", the computer's power state as flag bits (1 full, 2
// normal, 4 low battery power; 64 on an uninterruptible power supply, 128 plugged in) and a
// second figure that the battery state may set and no phrase shows.
#pragma once

#include "relevance/engine/registry/InspectorString.h"

#include <cstdint>

class power_level {
public:
    static constexpr const char* inspectorTypeName = "power level";

    power_level(std::int32_t flags, std::int32_t value) : flags(flags), value(value) {}

    std::int32_t Flags() const { return flags; }
    std::int32_t Value() const { return value; }

private:
    std::int32_t flags;
    std::int32_t value;
};

// The platform's battery state now (UnixPlatform::GetBatteryState).
power_level PowerLevel_of_world();
// The battery part ("full battery power ", "normal battery power ", "low battery power " or
// nothing) followed by the supply ("plugged in", "on ups" or "unplugged").
inspector_string AsString(const power_level& level);

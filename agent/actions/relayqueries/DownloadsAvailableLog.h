// The download debug line and the action debug line of an action, for the downloads-available
// question.
#pragma once

#include <cstdint>
#include <string_view>

void AvailabilityDownloadDebug(std::string_view message, std::uint64_t actionId);
void AvailabilityActionDebug(std::uint64_t actionId, std::string_view message);

// The registration loop of the main driver: drives relay selection pass by pass until the agent
// is registered, may run on the computer id it already has, or must stop. It holds the main
// thread for that time and waits two minutes between unsuccessful rounds.
#pragma once

#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"

class ClientMeasureLogger;

// The pause between two unsuccessful rounds, in milliseconds, and the slices it is slept in.
inline constexpr std::uint32_t cRegistrationRoundPauseMilliseconds = 120000;
inline constexpr std::uint32_t cRegistrationRoundPauseSlice = 250;

// True when registered or allowed to run on the old id; false when the agent is stopping. `busy`
// is the main driver's busy flag: set while a round runs when it was not set already.
bool RegisterAgent(const URL& url, const FileLocation& folder, bool registerWithCurrentRelay,
                   ClientMeasureLogger& logger, bool delayed, bool& busy);

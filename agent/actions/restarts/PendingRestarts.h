// Pending restarts: the restarts that actions declared the computer needs before their effects
// are complete. A restart is either global (no name) or named; relevance asks whether a named one
// is still pending. This form keeps the state in memory for the life of the process: it does not
// yet survive an agent restart, nor does it notice a reboot. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Marks a restart as pending without a name.
void SetGlobalRestartPending();
// Marks the restart `name` as pending; a name already listed (without regard to ASCII case) is
// not listed twice.
void SetRestartPending(std::string_view name);
// Whether any restart, global or named, is pending.
bool IsAnyRestartPending();
// Whether the restart `name` is listed (without regard to ASCII case); false while no restart is
// pending.
bool IsRestartPending(std::string_view name);
// The name at `index`, in the order the names were added; std::out_of_range past the end.
const std::string& GetPendingRestartName(std::size_t index);

// Forgets every pending restart, as a fresh process would start (tests).
void ClearPendingRestarts();

// Pending restarts: the restarts that actions declared the computer needs before their effects
// are complete. A restart is either global (no name) or named; relevance asks whether a named one
// is still pending. The pending state is a boot-time mark in the agent's global option store
// ("BootTime") and the list of names in "__PendingRestartList" in the global data folder: it
// survives an agent restart and lapses by itself when the computer boots again, after which the
// next process's first use removes the stale list. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The list file's name in the global data folder.
inline constexpr const char* cPendingRestartListFile = "__PendingRestartList";

// First call of the process only: empties the list and, while the boot-time mark says a restart
// is pending, loads the names of the list file; otherwise removes the stale list file. A missing,
// cut or empty file yields the names it holds, or none.
void InitRestartPending();
// Marks a restart as pending without a name (the boot-time mark only; no list file).
void SetGlobalRestartPending();
// Marks the restart `name` as pending and rewrites the list file; a name already listed (without
// regard to ASCII case) changes nothing, not even the mark.
void SetRestartPending(std::string_view name);
// Whether any restart, global or named, is pending: the mark equals the current boot time.
bool IsAnyRestartPending();
// The same test, without loading the list.
bool GetGlobalRestartPending();
// Whether the restart `name` is listed (without regard to ASCII case); false while no restart is
// pending.
bool IsRestartPending(std::string_view name);
// The name at `index`, in the order the names were added; std::out_of_range past the end.
const std::string& GetPendingRestartName(std::size_t index);

// Writes the whole list file, replacing the one there.
void SavePendingRestartList();
// Appends the names of the list file to the list.
void LoadPendingRestartList();

// The text of a list file holding `names`, in order.
std::string PendingRestartListText(const std::vector<std::string>& names);
// The names a list file's text holds: the text of each "Name" element right below the root, taken
// at its end tag, so that a damaged text gives the names before the damage and never throws.
std::vector<std::string> PendingRestartNamesOf(std::string_view text);

// Forgets the names held in memory and the first call, as a fresh process would start; the mark
// and the file stay (tests).
void ClearPendingRestarts();

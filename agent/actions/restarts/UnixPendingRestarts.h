// UnixPlatform's share of the pending restarts: the boot-time mark, the text of the system's boot
// time kept in the global option store, which stops matching once the computer boots again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace UnixPlatform {

// Where boot times come from: BootSecondsSince1970 unless a test set another; nullptr restores
// it.
using BootTimeSource = std::int64_t (*)();
void SetBootTimeSource(BootTimeSource source);

// The mark's text of a boot time: ctime_r's text in local time without its line feed (24
// characters); empty for 0.
std::string BootTimeMark(std::int64_t bootSeconds);

// Whether the stored mark equals the current boot time's text; false with boot time 0 or no mark.
bool IsAnyRestartPending();
bool GetGlobalRestartPending();
// Stores the current boot time's mark (an empty mark when the boot time is unknown).
void SetGlobalRestartPending();
// Nothing more is kept per name or left behind on this platform.
void SetRestartPending(std::string_view name);
void RemovePendingRestartRemnants();

} // namespace UnixPlatform

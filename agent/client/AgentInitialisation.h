// The agent's initialisation between the early start-up checks and the first registration: the
// system check, the settings upgrade, the start-up sleep, the certificate revocations, the
// action-site masthead, the action site and every site of the site map, the cases that ask for a
// client reset, the download folders, the operator sites, the inspector blacklist and the allowed
// sites; and what undoes it before the process stops. Main thread only.
#pragma once

#include <string_view>

// Brings the agent's content side up. False after recording a stop reason when the agent cannot
// run (or when a stop request arrived while the sites were being loaded).
bool Initialize();
// Stops the active action, saves the changed sites, releases the content and the sites and the
// single-instance lock, each step announced in the debug log.
void Uninitialize();
// After a change to a newer agent version: fixes the ownership and permissions of the key storage
// and of the mailbox site's advice folder, then records the running version. An older or equal
// version changes nothing.
void InitializeOnce();
// When the action locale is enabled, sets the character-type locale category to the configured
// action locale, or to the environment's default when none is configured.
void SetLocale();
// Whether the shared security set-up folder exists with files that others may write while no
// service owns it; false when that cannot be told.
bool ShouldFixPermissionOfSecuritySetup();
// Removes the write permission of others from the shared security set-up folder and its files.
void FixPermissionsOfSecuritySetup();
// Adds one to the revocation-read counter `name` in the global option store (a missing counter
// counts as 0) and writes name + ":" + text to the agent log.
void RevocationLogIncrementCounter(std::string_view name, std::string_view text);

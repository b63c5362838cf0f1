// The platform's option functions: re-reading the configuration files, the default storage and
// library folders, and the location of the action site's masthead.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

namespace UnixPlatform {

// Re-reads the configuration files that changed (the query tools re-check on every read anyway).
void RefreshOptions();
// "/var/opt/ZELClient" and "/opt/ZELClient/ZELLib".
const FileLocation& GetDefaultStorageLocation();
const FileLocation& GetDefaultLibLocation();
// The value of the environment variable "ZELClientActionMastheadPath" when set, else
// "/etc/opt/ZELClient/actionsite.azqm"; decided on the first call and kept.
const FileLocation& ActionMasthead();
// The same path (read on its own first call) with ".bak1024" appended.
const FileLocation& ActionMastheadBackup();
// Copies `location` over the masthead location unless it is that location; false when the copy
// fails.
bool SetActionMasthead(const FileLocation& location);
bool GetUseUrlMoniker();
void TransferOldActionLock();

} // namespace UnixPlatform

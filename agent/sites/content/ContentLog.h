// ContentLog: the agent log as the content store reaches it. The agent log lives in the control
// loop, above the sites; start-up installs its entry writer here. Until then, and in programs
// without an agent log, entries are dropped.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <functional>
#include <string>
#include <string_view>

namespace ContentLog {

// Installs the writer of agent-log entries (an empty function removes it).
void SetEntryWriter(std::function<void(std::string_view)> writer);
// Writes one entry through the installed writer.
void MakeEntry(std::string_view text);
// The location's display path, as entries name files.
std::string PathText(const FileLocation& location);

} // namespace ContentLog

// The agent's debug log as the settings layer reaches it. The log lies in a layer above; the
// agent installs its writer (EMsg's DebugMessage) at start-up. Until then, and in programs
// without the log, messages are dropped.
#pragma once

#include <string_view>

using DebugMessageSink = void (*)(std::string_view text);

// Installs `sink` (null: none). For start-up and tests, before other threads log.
void InstallDebugMessageSink(DebugMessageSink sink);
// Hands `text` to the installed sink.
void SettingsDebugMessage(std::string_view text);

// The agent's debug log as the foundation reaches it (EMsg's debug log sink): the foundation's
// debug lines ("ReportSequenceData load error", for one) are written to the agent's debug log at
// its detail level. Kept apart from the agent's own EMsg, whose name the foundation's shares.
#pragma once

// Installs the sink; at start-up, before other threads log.
void InstallFoundationDebugLog();
// Whether the foundation has a debug log sink.
bool FoundationDebugLogInstalled();

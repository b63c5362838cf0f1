// The agent log from any thread: the main thread writes a line at once, any other hands it to the
// main thread as a log item on the control manager's queue. The log writers of configured paths
// note what they refused through it (LogFileNotes).
#pragma once

#include <string_view>

// Writes `text` to the agent log, or queues it for the main thread.
void AgentLogFromAnyThread(std::string_view text);
// Installs the log writers' notes; at start-up, before other threads log.
void InstallLogFileNotes();

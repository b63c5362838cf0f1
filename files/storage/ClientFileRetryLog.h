// ClientFileRetryLog: the agent's retry log for file operations, as the foundation reaches it. The
// agent installs the log that writes to its own log at start-up; until then retries go unlogged.
#pragma once

#include "foundation/io/fileio/FileRetryLog.h"

class ClientFileRetryLog {
public:
    ClientFileRetryLog() = delete;

    // The installed log, or one that records nothing.
    static const FileRetryLog& The();
    // Installs `log` (not owned; nullptr removes it). For start-up, before other threads use it.
    static void Install(const FileRetryLog* log);
};

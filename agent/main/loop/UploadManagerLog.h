// UploadManagerLog: where the upload worker sends its messages. The worker runs on its own thread
// and never writes a log itself.
#pragma once

#include "foundation/core/textview/UStringRef.h"

class UploadManagerLog {
public:
    virtual ~UploadManagerLog() = default;
    // An agent-log entry.
    virtual void LogMessage(const UStringRef<UTF8>& text) = 0;
    // A debug-log entry.
    virtual void LogDebugMessage(const UStringRef<UTF8>& text) = 0;
};

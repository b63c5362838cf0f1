// The user-interface manager as the settings layer reaches it: a queue of log lines that its own
// thread writes. The manager lies in a higher layer; it installs itself here while it exists, and
// until then (and in programs without one) GetIOManPtr() is null.
#pragma once

#include "foundation/core/textview/UStringRef.h"

class IOManLog {
public:
    virtual ~IOManLog() = default;
    // Queues `text` as a log line with `flag` and returns at once.
    virtual void ITListenerLog(const UStringRef<UTF8>& text, bool flag) = 0;
};

// The installed manager, or null.
IOManLog* GetIOManPtr();
// Installs `manager` (not owned; null removes it).
void SetIOManPtr(IOManLog* manager);

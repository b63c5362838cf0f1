// The user-interface manager's logger for its action history: what the history reports while it
// is opened (a corrupted database reset) goes to the manager's log queue, which the main thread
// writes to the agent log.
#pragma once

#include "agent/eval/history/ActionHistoryIO.h"
#include "agent/settings/encodings/IOManLog.h"

class IOManActionHistoryLogger final : public ActionHistoryLogger {
public:
    explicit IOManActionHistoryLogger(IOManLog& ioMan) : ioMan_(ioMan) {}

    // Queues the line as an agent log line (not a debug line).
    void Log(std::string_view line) override;

private:
    IOManLog& ioMan_;
};

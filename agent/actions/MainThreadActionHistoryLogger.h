// The action manager's logger for its action history: what the history reports while it is
// opened (a corrupted database reset) is one entry of the agent log. Main thread only.
#pragma once

#include "agent/eval/history/ActionHistoryIO.h"

class MainThreadActionHistoryLogger final : public ActionHistoryLogger {
public:
    void Log(std::string_view line) override;
};

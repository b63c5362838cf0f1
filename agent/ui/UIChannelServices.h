// The user-interface channel's part of the control manager's command services: the listener
// queue toward the main thread, the listener configuration toward the user-interface manager and
// the wake-from-deep-sleep flag. The agent's full services derive from these and add the parts of
// the other managers.
#pragma once

#include "agent/control/commands/ControlCommandServices.h"
#include "agent/ui/UIListenConfig.h"

class UIChannelCommandServices : public ControlCommandServices {
public:
    bool PeekPendingCtrlCommand() override;
    // The next command; log lines queued before it are written on the way.
    std::optional<ControlCommand> ReadCommand() override;
    void WriteToIOMan(const UIListenConfigData& config) override;
    void ClearWakeFromDeepSleepCommand() override;
};

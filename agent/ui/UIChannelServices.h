// The user-interface channel's part of the services around the control manager: the listener
// queue toward the main thread, the listener configuration toward the user-interface manager,
// the wake-from-deep-sleep flag, the peeks that cut a sleep short and the child-UI activity. The
// agent's full services derive from these and add the parts of the other managers.
#pragma once

#include "agent/control/ControlServices.h"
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

class UIChannelControlServices : public ControlServices {
public:
    bool HasChildUIActive() override;
    bool PeekPendingUIMainCommand() override;
    bool PeekPendingFastQMessage() override;
};

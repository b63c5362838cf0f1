// The control manager's command services that the user-interface channel answers.
#include "agent/ui/UIChannelServices.h"

#include "agent/ui/UIMain.h"

bool UIChannelCommandServices::PeekPendingCtrlCommand() {
    return ::PeekPendingCtrlCommand();
}

std::optional<ControlCommand> UIChannelCommandServices::ReadCommand() {
    ControlCommand command;
    if (!::ReadCommand(command)) return std::nullopt;
    return command;
}

void UIChannelCommandServices::WriteToIOMan(const UIListenConfigData& config) {
    ::WriteToIOMan(std::make_unique<UIListenConfigMessage>(config));
}

void UIChannelCommandServices::ClearWakeFromDeepSleepCommand() {
    ::ClearWakeFromDeepSleepCommand();
}

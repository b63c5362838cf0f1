// The items through which the main thread tells every user-interface process that a setting it
// shows changed: the power history's idle threshold and enablement, the main dialog, the tray and
// balloon modes (their 32-bit values) and the behaviour of the running-action window.
#pragma once

#include "agent/ui/UIData.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstdint>

// One setting's new value, as the item of message type `type`.
template <std::uint32_t type, class Value>
class UISettingData : public UIData {
public:
    static constexpr std::uint32_t messageType = type;

    explicit UISettingData(Value value) : value(value) {}
    std::uint32_t Type() const override { return messageType; }

    Value value;
};

using UIUpdatePowerHistoryIdleThreshold = UISettingData<27, TimeInterval>;
using UIPowerHistoryEnable = UISettingData<28, bool>;
using UIMainDialogEnable = UISettingData<29, bool>;
using UITrayModeMessage = UISettingData<30, std::uint32_t>;
using UIBalloonModeMessage = UISettingData<31, std::uint32_t>;
using UIActionRunningTray = UISettingData<36, bool>;
using UIActionRunningTopmost = UISettingData<37, bool>;

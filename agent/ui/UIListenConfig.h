// The UDP listening configuration that the control manager posts to the user-interface manager,
// which hosts the notification listener, as an item of the queue toward it.
#pragma once

#include "agent/control/commands/ControlCommandServices.h"
#include "agent/ui/UIData.h"

#include <cstdint>

class UIListenConfigMessage : public UIData {
public:
    static constexpr std::uint32_t messageType = UIListenConfigData::messageType;

    explicit UIListenConfigMessage(const UIListenConfigData& config) : config(config) {}
    std::uint32_t Type() const override { return messageType; }

    UIListenConfigData config;
};

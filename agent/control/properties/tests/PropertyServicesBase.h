// Test-side defaults of the property manager's services over the content store's share: no stop
// and no restart command pending, nothing balanced, nothing logged (detail 0).
#pragma once

#include "agent/control/properties/PropertyManager.h"

struct PropertyServicesBase : ContentPropertyServices {
    bool StopRequested() override { return false; }
    bool HasRestartCommand() override { return false; }
    void BalanceCpu() override {}
    void AgentLog(std::string_view) override {}
    std::uint32_t DebugLogDetail() override { return 0; }
    void DebugLog(std::string_view) override {}
};

// InspectorBlacklistLog: where the type registry reports, while it links, the key of every
// property and cast that the blacklist disables. The host implements it (the agent logs them).
#pragma once

#include "foundation/core/bytes/ConstData.h"

class InspectorBlacklistLog {
public:
    virtual ~InspectorBlacklistLog() = default;
    // Called once per blacklisted key with the key's bytes (valid during the call only).
    virtual void LogBlacklistedInspector(ConstData key) = 0;
};

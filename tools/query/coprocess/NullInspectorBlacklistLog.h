// NullInspectorBlacklistLog: the blacklist log of the query co-process, which keeps no record of
// the inspectors its blacklist disables.
#pragma once

#include "relevance/engine/registry/InspectorBlacklistLog.h"

// optional: the co-process answers the agent's questions only; what its blacklist disables is
// the agent's to log.
class NullInspectorBlacklistLog : public InspectorBlacklistLog {
public:
    void LogBlacklistedInspector(ConstData) override {}
};

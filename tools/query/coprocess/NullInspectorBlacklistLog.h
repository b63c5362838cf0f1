// NullInspectorBlacklistLog: the blacklist log of the query co-process, which keeps no record of
// the inspectors its blacklist disables.
#pragma once

#include "relevance/engine/registry/InspectorBlacklistLog.h"

class NullInspectorBlacklistLog : public InspectorBlacklistLog {
public:
    void LogBlacklistedInspector(ConstData) override {}
};

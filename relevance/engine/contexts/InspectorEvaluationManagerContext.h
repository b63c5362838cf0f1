// InspectorEvaluationManagerContext: what the host's evaluation manager remembers of its traffic
// with upstream. A record of optional operations; an empty one counts as "never".
#pragma once

#include "foundation/core/time/Instant.h"

class InspectorEvaluationManagerContext {
public:
    virtual ~InspectorEvaluationManagerContext() = default;

    // When a command from upstream was last read, by the server's clock; 0 when never.
    Instant (*GetLastCommandTime)() = nullptr;
    // When a report was last posted, by the local clock; 0 when never.
    Instant (*GetLastReportTime)() = nullptr;
};

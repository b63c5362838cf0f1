// InspectorSystemContext: what inspectors learn of the host's system state, as one record that
// the host fills on request: so far who controls the locking of actions. A record of one
// optional operation.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>

struct InspectorSystemData {
    // Who may lock and unlock the host's actions: 0 the client (actions), 1 the console user,
    // 2 nobody.
    std::uint32_t ActionLockController = 0;
};

class InspectorSystemContext {
public:
    virtual ~InspectorSystemContext() = default;

    // Fills `data` and answers true; answers false for a null record.
    bool (*GetInspectorSystemData)(InspectorSystemData* data) = nullptr;
};

// The host's context has the system interface but not its operation.
class InspectorSystemContextError : public DebuggableException {};

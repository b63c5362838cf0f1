// Out-of-line destructors anchor the interruptions' type information in one object file.
#include "agent/control/ControlAction.h"

DeferredAction::~DeferredAction() = default;
ControlAction::~ControlAction() = default;

#include "agent/control/StopInterruptor.h"

#include "agent/control/ControlManager.h"

void StopInterruptor::ThrowOnStopRequest() const {
    if (control_.GetStopRequest()) throw StopRequest();
}

// The co-process's interrupter helper: sleeping in slices and watching standard input.
#include "tools/query/context/OvkTimingInspectorInterrupterPortHelper.h"

#include "agent/control/ControlAction.h"
#include "foundation/io/net/SocketHelpers.h"
#include "tools/query/context/DescriptorReadiness.h"

#include <algorithm>

using Helper = OVKEvalContext::OvkTimingInspectorInterrupterPortHelper;

Helper& Helper::The() {
    static Helper instance;
    return instance;
}

std::uint32_t Helper::DoSleep(std::uint32_t milliseconds) {
    while (milliseconds > 0) {
        if (GetStopRequest()) break;
        const std::uint32_t slice = std::min(milliseconds, cSleepSliceMs);
        MilliSecondSleep(slice);
        milliseconds -= slice;
    }
    return milliseconds;
}

bool Helper::GetStopRequest() const {
    if (descriptor == -1) return false;
    return checkDescriptorReadyForRead(descriptor, 0) != DescriptorReadiness::NothingToRead;
}

void Helper::ThrowIfMessage() {
    if (GetStopRequest()) ThrowControlAction();
}

void Helper::ThrowControlAction() {
    throw ControlAction();
}

// The interruptions that carry control out of a running relevance evaluation: DeferredAction, an
// action that must wait for the evaluation to be given up, and ControlAction, raised by the
// inspector contexts' interrupter helpers when the evaluation's time-out has passed or something
// more urgent is pending. Both are InspectorInterruptions, which evaluation never swallows.
#pragma once

#include "relevance/engine/expressions/InspectorInterruption.h"

class DeferredAction : public InspectorInterruption {
public:
    // `code` tells the kinds of deferred action apart.
    explicit DeferredAction(int code) : code(code) {}
    ~DeferredAction() override;

    int Code() const { return code; }

private:
    int code;
};

// Carries no text; its code is 10.
class ControlAction : public DeferredAction {
public:
    static constexpr int cControlActionCode = 10;

    ControlAction() : DeferredAction(cControlActionCode) {}
    ~ControlAction() override;
};

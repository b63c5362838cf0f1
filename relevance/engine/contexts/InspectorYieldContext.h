// InspectorYieldContext: how long-running inspectors give the host's evaluation a chance to pace
// itself between units of work. A record of optional operations, each called with the context.
#pragma once

class InspectorContext;

class InspectorYieldContext {
public:
    virtual ~InspectorYieldContext() = default;

    // Gives up the rest of the time slice.
    void (*YieldTimeSlice)(const InspectorContext* context) = nullptr;
    // Slows down while the host asks for trickling.
    void (*Trickle)(const InspectorContext* context) = nullptr;
};

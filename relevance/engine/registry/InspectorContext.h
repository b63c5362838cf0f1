// What inspectors know of their host. InspectorContext is the base of every host context: a host
// derives its context from it and from the context interfaces its inspectors need, and an
// inspector reaches an interface by cross-casting the current context (dynamic_cast).
// InspectorInterrupter is the interface of a context that can stop long evaluations.
#pragma once

class InspectorContext {
public:
    virtual ~InspectorContext() = default;
};

class InspectorInterrupter {
public:
    virtual ~InspectorInterrupter() = default;
    // True while it is too soon to consider interrupting again.
    virtual bool TooSoon() const = 0;
    // Throws the host's interruption when the evaluation must stop; returns otherwise.
    virtual void ThrowInterruptingEvent() const = 0;
};

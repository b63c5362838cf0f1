// What inspectors know of their host. InspectorContext is the base of every host context: a host
// derives its context from it and from the context interfaces its inspectors need, and an
// inspector reaches an interface by cross-casting the current context (dynamic_cast).
// InspectorInterrupter is the interface of a context that can stop long evaluations; it is the
// foundation's interrupter port, so the file readers take the current interrupter as it is.
#pragma once

#include "relevance/engine/contexts/InspectorInterrupterPort.h"

class InspectorContext {
public:
    virtual ~InspectorContext() = default;
};

class InspectorInterrupter : public InspectorInterrupterPort {};

// What inspectors may ask of the action being run: a host context whose evaluations can happen
// inside an action derives from InspectorActionContext as well as from InspectorContext, and an
// inspector reaches it by cross-casting the current context (Get_Inspector_Action_Context).
// Being outside an action is a normal case: the context then lacks the interface, or the
// interface cannot name a current action.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"

#include <cstdint>

// The current action's data that inspectors read.
struct InspectorActionData {
    // Set while the running action substitutes relevance into text that one of its commands
    // writes to a file, so that such text is made in the local character set; 0 otherwise and
    // when no action is active.
    std::uint8_t localEncoding = 0;
};

// There is no current inspector context, or it is not an action context.
class NoInspectorContext : public DebuggableException {
public:
    NoInspectorContext() = default;
    NoInspectorContext(const NoInspectorContext&) = default;
    ~NoInspectorContext() override = default;
};

// The action context offers no current-action query.
class InspectorActionContextError : public DebuggableException {
public:
    InspectorActionContextError() = default;
    InspectorActionContextError(const InspectorActionContextError&) = default;
    ~InspectorActionContextError() override = default;
};

class InspectorActionContext {
public:
    virtual ~InspectorActionContext() = default;

    // The current-action query: fills `data` from the running action and answers whether there
    // is one. A context that cannot answer keeps this default, which throws
    // InspectorActionContextError.
    virtual bool GetCurrentActionData(InspectorActionData&) const {
        throw InspectorActionContextError();
    }
};

// The calling thread's current context as an action context; throws NoInspectorContext when
// there is no current context or it is not one.
inline const InspectorActionContext& Get_Inspector_Action_Context() {
    const auto* context =
        dynamic_cast<const InspectorActionContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    return *context;
}

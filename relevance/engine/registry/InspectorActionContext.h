// What inspectors may ask of the action being run: a host context whose evaluations can happen
// inside an action derives from InspectorActionContext as well as from InspectorContext, and an
// inspector reaches it by cross-casting the current context (Get_Inspector_Action_Context).
// Being outside an action is a normal case: the context then lacks the interface, or the
// interface cannot name a current action.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"

#include "foundation/core/time/Instant.h"

#include <cstdint>
#include <string>

// The data of one action that inspectors read, filled from the action's stored state and from
// the running action.
struct InspectorActionData {
    // The leading content-object part: the site of the action's message, as the caller set it.
    const void* site = nullptr;
    // The message is relevant (for some group leaders: cleared).
    bool pending = false;
    std::uint64_t id = 0;
    std::uint32_t index = 0;
    std::uint32_t headerSize = 0;
    const char* headerBuffer = nullptr;
    bool headersUnavailable = false;
    // The zero instant is "never".
    Instant dateTrue;
    Instant dateFalse;
    bool groupMember = false;
    bool groupLeader = false;
    bool offer = false;
    bool pendingRestart = false;
    bool pendingLogin = false;
    bool constrained = false;
    bool offerAccepted = false;
    std::uint8_t statusCode = 0;
    std::uint8_t persistentConstraint = 0;
    std::uint16_t firstActiveCount = 0;
    std::uint16_t activeCount = 0;
    std::uint16_t activeLineNumber = 0;
    Instant activeStartTime;
    std::uint16_t lastActiveLineNumber = 0;
    Instant lastActiveTime;
    Instant lastChangeTime;
    bool waitingForDownload = false;
    // The group's current sub-action (the leader's own id when none; 0 outside a group leader).
    std::uint64_t subActionId = 0;
    // Zero-based; 0xFFFFFFFF when none.
    std::uint32_t subActionNumber = 0xFFFFFFFF;
    bool active = false;
    // The content object from which the running action originates.
    std::uint64_t originId = 0;
    std::int32_t exitCode = 0;
    bool exitCodeValid = false;
    // Set while the running action substitutes relevance into text that one of its commands
    // appends to a file, so that such text is made in the local character set; 0 otherwise and
    // when no action is active.
    std::uint8_t localEncoding = 0;
    // Group leaders only.
    bool groupFailed = false;
    // Looks up a parameter of the running action.
    bool (*parameterLookup)(const std::string& name, std::string& value) = nullptr;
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
    // is one.
    // optional: a context may offer the action interface without this query; asking it then
    // fails with InspectorActionContextError, which the inspectors report.
    virtual bool GetCurrentActionData(InspectorActionData&) const {
        throw InspectorActionContextError();
    }
    // The action whose relevance, script or properties are being evaluated now (relevance's
    // "action"), kept apart from the running one above.
    // optional: as above, a context without this query fails with InspectorActionContextError.
    virtual bool GetEvaluatedActionData(InspectorActionData&) const {
        throw InspectorActionContextError();
    }
    // Any action by its content id; `check` (may be null) is called now and then during a long
    // search so that it can be interrupted.
    // optional: as above, a context without this query fails with InspectorActionContextError.
    virtual bool GetActionDataById(std::uint64_t, InspectorActionData&, void (*)()) const {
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

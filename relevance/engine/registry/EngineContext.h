// EngineContext: the owner of a type registry, and the per-thread current engine context that
// registration and binding use. There is one global context, created on first use (the first
// registration creates it, during static initialisation) and destroyed at exit; a caller that
// keeps a context of its own installs it with an EngineContextMaintainer around its calls.
//
// Linking replaces every type of the registry, so a context links only on its owner thread (the
// thread that created it: for the global context, the main thread). Another thread that finds
// the registry unvalidated gets TypeRegistryLinkNotAllowed instead of relinking under the feet of
// the evaluations running elsewhere; the host validates on its main thread at start-up (it does
// so when it sets the inspector blacklist) before any worker evaluates.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <memory>
#include <thread>

class TypeRegistry;
class InspectorBlacklistLog;

class EngineContext {
public:
    EngineContext();
    virtual ~EngineContext();
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    // The registry, linked first when it is not: on the owner thread only, any other thread
    // then gets TypeRegistryLinkNotAllowed.
    TypeRegistry& GetTypeRegistry();
    // The registry as it is, for registration.
    TypeRegistry& GetUnvalidatedTypeRegistry();
    // Stores the blacklist text and relinks with `log`; owner thread only.
    void SetInspectorBlacklist(const UStringRef<UTF8>& text, InspectorBlacklistLog* log);

    bool OnOwnerThread() const { return std::this_thread::get_id() == owner; }

private:
    void RequireOwnerThread() const;

    std::unique_ptr<TypeRegistry> registry;
    std::thread::id owner;
};

class EngineContextMaintainer {
public:
    // Installs `context` as the calling thread's current engine context until the scope ends.
    explicit EngineContextMaintainer(EngineContext* context);
    ~EngineContextMaintainer();
    EngineContextMaintainer(const EngineContextMaintainer&) = delete;
    EngineContextMaintainer& operator=(const EngineContextMaintainer&) = delete;

    static EngineContext* TheGlobalEngineContext();
    // The thread's current engine context, or the global one when none is installed.
    static EngineContext* Current();

private:
    EngineContext* previous;
};

// EngineContextMaintainer::Current(); never fails while the global context exists.
EngineContext& GetEngineContext();

// Hands the blacklist text and the log to the registry of `context` (the current one when null),
// which relinks.
void Set_Inspector_Blacklist(const UStringRef<UTF8>& text, InspectorBlacklistLog* log,
                             EngineContext* context);

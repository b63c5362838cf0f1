// Engine contexts: the global one, the per-thread current one (a constant-initialised
// thread_local pointer, usable from any static initialiser), and linking on the owner thread.
#include "relevance/engine/registry/EngineContext.h"

#include "relevance/engine/registry/RegistryErrors.h"
#include "relevance/engine/registry/TypeRegistry.h"

namespace {

thread_local EngineContext* currentEngineContext = nullptr;

// Made on first use; inlined where the current context is looked up, which the engine does for
// every node it binds.
EngineContext& GlobalContext() {
    static EngineContext global;
    return global;
}

} // namespace

EngineContext::EngineContext()
    : registry(std::make_unique<TypeRegistry>()), owner(std::this_thread::get_id()) {}

EngineContext::~EngineContext() = default;

void EngineContext::RequireOwnerThread() const {
    if (!OnOwnerThread()) throw TypeRegistryLinkNotAllowed();
}

TypeRegistry& EngineContext::GetTypeRegistry() {
    if (!registry->IsValidated()) {
        RequireOwnerThread();
        registry->Validate(nullptr);
    }
    return *registry;
}

TypeRegistry& EngineContext::GetUnvalidatedTypeRegistry() {
    return *registry;
}

void EngineContext::SetInspectorBlacklist(const UStringRef<UTF8>& text,
                                          InspectorBlacklistLog* log) {
    RequireOwnerThread();
    registry->SetBlacklist(ConstData(text.begin(), text.end()), log);
}

EngineContextMaintainer::EngineContextMaintainer(EngineContext* context)
    : previous(currentEngineContext) {
    currentEngineContext = context;
}

EngineContextMaintainer::~EngineContextMaintainer() {
    currentEngineContext = previous;
}

EngineContext* EngineContextMaintainer::TheGlobalEngineContext() {
    return &GlobalContext();
}

EngineContext* EngineContextMaintainer::Current() {
    return currentEngineContext != nullptr ? currentEngineContext : &GlobalContext();
}

EngineContext& GetEngineContext() {
    EngineContext* context = currentEngineContext;
    return context != nullptr ? *context : GlobalContext();
}

void Set_Inspector_Blacklist(const UStringRef<UTF8>& text, InspectorBlacklistLog* log,
                             EngineContext* context) {
    (context != nullptr ? *context : GetEngineContext()).SetInspectorBlacklist(text, log);
}

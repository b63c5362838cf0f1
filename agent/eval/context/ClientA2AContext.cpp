// The companion-agent interface of the agent's inspector context, forwarding to the installed view.
#include "agent/eval/context/ClientA2AContext.h"

#include <atomic>

namespace {

std::atomic<const CompanionAgentInspectorContext*> installed{nullptr};

// The status of a question about a companion that has no session.
constexpr int noSession = -1025;

} // namespace

void ClientA2AContext::Install(const CompanionAgentInspectorContext* view) {
    installed = view;
}

bool ClientA2AContext::IsInstalled() {
    return installed.load() != nullptr;
}

bool ClientA2AContext::IsAgentActive() const {
    const auto* view = installed.load();
    return view != nullptr && view->IsAgentActive();
}

bool ClientA2AContext::IsQuarantineCapable() const {
    const auto* view = installed.load();
    return view != nullptr && view->IsQuarantineCapable();
}

bool ClientA2AContext::IsQuarantined() const {
    const auto* view = installed.load();
    return view != nullptr && view->IsQuarantined();
}

bool ClientA2AContext::GetQuarantineState(std::string& text) const {
    const auto* view = installed.load();
    return view != nullptr && view->GetQuarantineState(text);
}

int ClientA2AContext::GetQuarantineLastExitCode() const {
    const auto* view = installed.load();
    return view != nullptr ? view->GetQuarantineLastExitCode() : noSession;
}

bool ClientA2AContext::ExistAgentInterface(const std::string& product) const {
    const auto* view = installed.load();
    return view != nullptr && view->ExistAgentInterface(product);
}

bool ClientA2AContext::ExistAgentInterfaceCap(const std::string& product,
                                              const std::string& capability,
                                              std::string& value) const {
    const auto* view = installed.load();
    return view != nullptr && view->ExistAgentInterfaceCap(product, capability, value);
}

void ClientA2AContext::StartAgentInterface(CompanionAgentInterfaceIterator& iterator) const {
    if (const auto* view = installed.load()) {
        view->StartAgentInterface(iterator);
        return;
    }
    iterator.products.clear();
    iterator.at = 0;
}

bool ClientA2AContext::FinishedAgentInterface(
    const CompanionAgentInterfaceIterator& iterator) const {
    const auto* view = installed.load();
    return view != nullptr ? view->FinishedAgentInterface(iterator)
                           : iterator.at >= iterator.products.size();
}

void ClientA2AContext::SetCapabilityStringsIterators(const std::string& product,
                                                     std::vector<std::string>& capabilities,
                                                     bool& flag) const {
    if (const auto* view = installed.load())
        view->SetCapabilityStringsIterators(product, capabilities, flag);
}

std::uint32_t ClientA2AContext::GetEffectiveInterfaceVersionMax() const {
    const auto* view = installed.load();
    return view != nullptr ? view->GetEffectiveInterfaceVersionMax() : 0;
}

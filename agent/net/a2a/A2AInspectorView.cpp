// The inspectors' read-only view of the companion channel.
#include "agent/net/a2a/A2AInspectorView.h"

bool A2AInspectorView::IsAgentActive() const {
    // Active means that the server holds a valid session, not merely that a companion is
    // installed.
    return server_.IsSessionValid();
}

bool A2AInspectorView::IsQuarantineCapable() const {
    return server_.IsQuarantineEnabled();
}

// Mode 1, the own product family's quarantine; modes 0 and 2 are not.
bool A2AInspectorView::IsQuarantined() const {
    std::uint32_t mode = 0;
    // The result code is not needed, so null is passed for it. The mode is looked at only after a
    // good status, and just its lowest bit counts: 1 answers true, 0 and 2 answer false.
    return server_.GetQuarantineState(nullptr, &mode) == A2AServer::StatusOk && (mode & 1u) != 0;
}

bool A2AInspectorView::GetQuarantineState(std::string& text) const {
    std::uint32_t result = 0;
    std::uint32_t mode = 0;
    // When the server has no state to give, `text` is left untouched. On success only the mode is
    // turned into text; the result code is fetched but not passed on.
    if (server_.GetQuarantineState(&result, &mode) != A2AServer::StatusOk) return false;
    text = A2AServer::TranslateQuarantineModeToState(mode);
    return true;
}

int A2AInspectorView::GetQuarantineLastExitCode() const {
    return server_.GetQuarantineLastExitCode();
}

bool A2AInspectorView::ExistAgentInterface(const std::string& product) const {
    return server_.ExistAgentInterface(product);
}

bool A2AInspectorView::ExistAgentInterfaceCap(const std::string& product,
                                              const std::string& capability,
                                              std::string& value) const {
    return server_.ExistAgentInterfaceCap(product, capability, value);
}

void A2AInspectorView::StartAgentInterface(CompanionAgentInterfaceIterator& iterator) const {
    // Begins a walk over the interfaces; the caller then tests the same iterator with
    // `FinishedAgentInterface`.
    server_.StartAgentInterface(iterator);
}

bool A2AInspectorView::FinishedAgentInterface(
    const CompanionAgentInterfaceIterator& iterator) const {
    // A static call: the end of the walk is judged without this view's server object.
    return A2AServer::FinishedAgentInterface(iterator);
}

void A2AInspectorView::SetCapabilityStringsIterators(const std::string& product,
                                                     std::vector<std::string>& capabilities,
                                                     bool& flag) const {
    server_.SetCapabilityStringsIterators(product, capabilities, flag);
}

std::uint32_t A2AInspectorView::GetEffectiveInterfaceVersionMax() const {
    return server_.GetEffectiveInterfaceVersionMax();
}

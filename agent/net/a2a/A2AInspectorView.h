// A2AInspectorView: the companion channel's state as the inspectors read it, over the agent's
// A2A server. It only reads: it never queues a request to the companion (the quarantine state is
// the one the companion last reported).
#pragma once

#include "agent/net/a2a/A2AServer.h"
#include "relevance/engine/contexts/CompanionAgentInspectorContext.h"

class A2AInspectorView : public CompanionAgentInspectorContext {
public:
    // `server` must outlive the view.
    explicit A2AInspectorView(A2AServer& server) : server_(server) {}

    bool IsAgentActive() const override;
    bool IsQuarantineCapable() const override;
    bool IsQuarantined() const override;
    bool GetQuarantineState(std::string& text) const override;
    int GetQuarantineLastExitCode() const override;
    bool ExistAgentInterface(const std::string& product) const override;
    bool ExistAgentInterfaceCap(const std::string& product, const std::string& capability,
                                std::string& value) const override;
    void StartAgentInterface(CompanionAgentInterfaceIterator& iterator) const override;
    bool FinishedAgentInterface(const CompanionAgentInterfaceIterator& iterator) const override;
    void SetCapabilityStringsIterators(const std::string& product,
                                       std::vector<std::string>& capabilities,
                                       bool& flag) const override;
    std::uint32_t GetEffectiveInterfaceVersionMax() const override;

private:
    A2AServer& server_;
};

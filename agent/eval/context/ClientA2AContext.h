// ClientA2AContext: the agent's answer to the inspectors that ask about the companion agent. The
// channel to the companion lies above the evaluation layer: the agent installs its read-only view
// of it at start-up, and every operation forwards to that view. Until it is installed (and in
// programs without the channel) there is no companion: no session, no capability, no product,
// no known state and version 0.
#pragma once

#include "relevance/engine/contexts/CompanionAgentInspectorContext.h"

class ClientA2AContext : public CompanionAgentInspectorContext {
public:
    // The view the agent reads the channel through (null: none); the caller keeps it alive.
    static void Install(const CompanionAgentInspectorContext* view);
    static bool IsInstalled();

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
};

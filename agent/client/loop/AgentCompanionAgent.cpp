// The companion agent, through the process's companion-agent server.
#include "agent/client/AgentLoopServices.h"

#include "agent/net/a2a/A2AServer.h"

namespace {

class AgentCompanionAgent final : public CompanionAgent {
public:
    explicit AgentCompanionAgent(A2AServer* server) : server(server) {}

    bool A2ANewPipeOpenFailed() override {
        return server != nullptr && server->IsNewPipeOpenFailed();
    }
    bool A2AIsNewSession() override { return server != nullptr && server->IsNewSession(); }
    void A2ASendComputerNameChangeNotice(bool seed, const std::string& name) override {
        if (server != nullptr) server->SendComputerNameChangeNotice(seed, name);
    }
    void A2ASendComputerIdChangeNotice(bool seed, const std::string& id) override {
        if (server != nullptr) server->SendComputerIdChangeNotice(seed, id);
    }
    void A2ASendRelaySelectNotice(bool seed, const std::string& authority) override {
        if (server != nullptr) server->SendRelaySelectNotice(seed, authority);
    }
    void A2ARequestQuarantineState() override {
        if (server != nullptr) server->GetQuarantineState(nullptr, nullptr);
    }
    int A2AGetQuarantineState(std::uint32_t& status, std::uint32_t& state) override {
        return server != nullptr ? server->GetQuarantineState(&status, &state) : -1;
    }
    bool A2AIsQuarantineEnabled() override {
        return server != nullptr && server->IsQuarantineEnabled();
    }
    bool A2AIsSyncRemediationEnabled() override {
        return server != nullptr && server->IsSyncRemediationEnabled();
    }

private:
    A2AServer* server;
};

} // namespace

std::unique_ptr<CompanionAgent> MakeAgentCompanionAgent(A2AServer* server) {
    return std::make_unique<AgentCompanionAgent>(server);
}

// The client authentication's services of the agent.
#include "agent/client/AgentClientAuthenticationServices.h"

#include "agent/clientauth/ClientAuthenticationServices.h"
#include "agent/control/ControlManager.h"
#include "agent/control/StopReason.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/settings/PlatformOptions.h"

namespace {

bool ClientAuthStopRequested() {
    return ControlManager::The().GetStopRequest();
}

class AgentClientAuthServices final : public ClientAuthenticationServices {
public:
    std::string HostName() override { return ClientAuthenticationOperations::HostName(); }
    TransportStatus Transfer(const URL& url, const FileLocation& upload,
                             const FileLocation& response, HeaderHandler& headers,
                             AuthenticationHandler& handler) override {
        return ClientAuthenticationOperations::Transfer(url, upload, response, headers, handler,
                                                        &ClientAuthStopRequested);
    }
    bool StopRequested() override { return ClientAuthStopRequested(); }
    void StopForFatalCommunicationError() override {
        ControlManager::The().SetStopRequest(FatalCommunicationError);
    }
    void LogEntry(std::string_view text) override { Log::MakeEntry(text); }
    bool AuthenticationRequired() override {
        return OptionsManager::The().GetAuthenticationRequired();
    }
    bool ForceHttpsOnRelay() override {
        return OptionsManager::The().GetForceHttpsOnRelayCommunication();
    }
    bool ControlledThroughLocalRelay() override {
        return OptionsManager::The().IsControlledThroughLocalRelay();
    }
    FileLocation ActionMasthead() override { return UnixPlatform::ActionMasthead(); }
    FileLocation ActionMastheadBackup() override { return UnixPlatform::ActionMastheadBackup(); }
    FileLocation KeyStorage() override { return OptionsManager::The().KeyStorageLocation(); }
    void MoveFile(const FileLocation& from, const FileLocation& to) override {
        ClientAuthenticationOperations::MoveFile(from, to);
    }
};

} // namespace

ClientAuthenticationServices& AgentClientAuthenticationServices() {
    static AgentClientAuthServices services;
    return services;
}

void InstallClientAuthenticationServices() {
    SetClientAuthenticationServices(&AgentClientAuthenticationServices());
}

// Registration and relay selection as the loop's registration step runs them.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/ControlManager.h"
#include "agent/main/driver/DriverServices.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "agent/net/SelectedHostSelectorEntry.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegisterAgent.h"
#include "agent/registration/RelaySelector.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"

namespace {

// The registration throttle's view of the control manager.
class ControlThrottle final : public RegistrationThrottleControl {
public:
    bool GetAccelerateForUI() const override { return ControlManager::The().GetAccelerateForUI(); }
    bool IsUnregistered() const override { return ControlManager::The().IsUnregistered(); }
    void DelayReRegistration(TimeInterval delay) override {
        ControlManager::The().DelayReRegistration(delay);
    }
};

class AgentLoopRegistration final : public LoopRegistration {
public:
    bool IsUnregistered() override { return ControlManager::The().IsUnregistered(); }
    bool NeedToRegister(const std::string& folder, bool& relaySelectNeeded,
                        bool& delayOnIPChange) override {
        return ControlManager::The().NeedToRegister(folder, relaySelectNeeded, delayOnIPChange);
    }
    bool SkipRegistrationForChildUI() override {
        ControlThrottle throttle;
        return ::SkipRegistrationForChildUI(throttle);
    }
    bool RelaySelectionUnderWay() override { return !RelaySelector::The().IsIdle(); }
    bool IsLocalRelay() override { return RelaySelector::The().UsesLocalRelay(); }
    bool RegisterAgent(const std::string& actionSiteUrl, const std::string& actionSiteFolder,
                       bool withCurrentRelay, ClientMeasureLogger* measureLogger,
                       bool delayOnIPChange, bool& busy) override {
        return ::RegisterAgent(URL(StdToUTF8Ref(actionSiteUrl)),
                               FileLocation(StdToUTF8Ref(actionSiteFolder)), withCurrentRelay,
                               *measureLogger, delayOnIPChange, busy);
    }
    LoopRelayIdentity SelectedRelay() override {
        const HostSelectorEntry& entry = SelectedHostSelectorEntry();
        return {entry.hostName, entry.address, entry.port};
    }
    void ClearIPResetCount() override { RelaySelector::The().ClearIPResetCount(); }
    void UpdateAllowedHashAlgorithms() override { ::UpdateAllowedHashAlgorithms(); }
    bool HaveAuthenticationCertificate() override {
        return ClientAuthentication::The().HaveAuthenticationCertificate();
    }
};

} // namespace

std::unique_ptr<LoopRegistration> MakeAgentLoopRegistration() {
    return std::make_unique<AgentLoopRegistration>();
}

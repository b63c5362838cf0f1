#include "agent/registration/RegisterAgent.h"

#include "agent/control/ControlManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RegistrationServices.h"
#include "agent/registration/RelaySelector.h"

namespace {

// Clears the busy flag on the way out of a round when the round set it.
class RoundBusyFlag {
public:
    explicit RoundBusyFlag(bool& busy) : busy_(busy), setHere_(!busy) { busy_ = true; }
    ~RoundBusyFlag() {
        if (setHere_) busy_ = false;
    }
    RoundBusyFlag(const RoundBusyFlag&) = delete;
    RoundBusyFlag& operator=(const RoundBusyFlag&) = delete;

private:
    bool& busy_;
    bool setHere_;
};

} // namespace

bool RegisterAgent(const URL& url, const FileLocation& folder, bool registerWithCurrentRelay,
                   ClientMeasureLogger& logger, bool delayed, bool& busy) {
    ControlManager& control = RegistrationManager::Control();
    RelaySelector& selector = RelaySelector::The();
    Registration().ResetLastReportFailureTime();
    for (;;) {
        if (control.GetStopRequest()) {
            Registration().RegistrationFailedMessage();
            return false;
        }
        if (delayed) Registration().RelaySelectMessage("Initiating delayed registration");
        if (delayed || selector.IsIdle()) {
            Registration().LogEntry("Beginning Relay Select");
            OptionsManager::The().SetRelayControlServer("");
            selector.Initialize(url, folder, registerWithCurrentRelay, delayed);
        }
        delayed = false;
        {
            RoundBusyFlag round(busy);
            bool finished = false;
            if (selector.DoWork(finished, logger)) return true;
            control.SetConnectedAddress("");
            if (control.GetStopRequest()) return false;
            if (!finished && control.IsUnregistered()) return true;
            if (RegistrationManager::The().UseOldId(!finished)) return true;
        }
        control.Sleep(cRegistrationRoundPauseMilliseconds, cRegistrationRoundPauseSlice, true);
    }
}

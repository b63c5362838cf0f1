// The deployment record that the agent's inspector context hands to the inspectors: what the
// last registration learnt of the server and relay, the last relay selection, the computer id
// and the parameters of the action-site masthead.
#include "agent/control/options/OptionsManager.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RegistrationState.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URLInfo.h"
#include "relevance/engine/contexts/InspectorDeploymentContext.h"

#include <string>

namespace {

// The host and port of the URL, empty when it has none.
std::string UrlAuthority(const URL& url) {
    try {
        const URLInfo info(url);
        if (!info.HasAuthority()) return {};
        return UTF8ToStd(info.Authority().UText());
    } catch (const DebuggableException&) {
        return {};
    }
}

// The server the agent registers through: the relay control server once a registration named
// it, else the registration URL's authority; nothing from the first "/" on.
std::string RegistrationServerName(OptionsManager& options) {
    std::string name = options.RelayControlServer();
    if (name.empty()) {
        URL url;
        try {
            options.BuildRegistrationUrl(url);
        } catch (const DebuggableException&) {
            return {};
        }
        name = UrlAuthority(url);
    }
    return name.substr(0, name.find('/'));
}

} // namespace

void RegistrationManager::GetDeploymentData(InspectorDeploymentData* data) const {
    if (data == nullptr) return;
    OptionsManager& options = OptionsManager::The();
    data->apparentServerDate = GetApparentServerDate().Microseconds();
    Instant selected;
    data->lastRelaySelectTime =
        options.GetLastRelaySelectTime(selected) ? selected.Microseconds() : 0;
    data->registrationServerVersion = options.GetRegistrationServerVersionString();
    data->relayVersion = options.GetRelayVersionString();
    data->relayUsingAuthentication = RegistrationState().relayUsingAuthentication;
    data->registrationServerName = RegistrationServerName(options);
    data->downloadServerName.clear();
    data->computerId = options.ComputerId();
}

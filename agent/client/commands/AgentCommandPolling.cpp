// The command poll's services of the agent: the last registration URL and the computer id of the
// options, the subscribed sites as the poll compares them, the agent log, the temporary answer
// file, the control manager's stop request and the client-authentication credentials.
#include "agent/client/commands/AgentControlCommandServices.h"

#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/polling/CommandPollingManager.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/sites/Site.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "files/storage/TemporaryClientFiles.h"
#include "foundation/core/textview/StdTextViews.h"

namespace {

class AgentCommandPollingServices final : public CommandPollingServices {
public:
    std::string LastAttemptedRegistrationUrl() override {
        URL url;
        OptionsManager::The().GetLastAttemptedRegistrationUrl(url);
        return UTF8ToStd(url.UText());
    }
    std::uint64_t ComputerId() override { return OptionsManager::The().ComputerId(); }
    std::vector<SiteView> SubscribedSites() override {
        std::vector<SiteView> sites;
        for (Site* site = Site::m_list; site != nullptr; site = site->Next())
            sites.push_back({UTF8ToStd(site->SiteLocatorText()), site->m_currentVersion,
                             CRC(site->m_currentManyVersion)});
        return sites;
    }
    void AgentLog(std::string_view text) override { Log::MakeEntry(text); }
    FileLocation AnswerFile() override { return TemporaryClientDataFileLocation(U8("itc")); }
    bool StopRequested() override { return ControlManager::The().GetStopRequest(); }
    ClientAuthenticationCredentials Credentials() override {
        return ClientAuthentication::The().GetClientAuthenticationCredentials();
    }
};

} // namespace

CommandPollingServices& TheAgentCommandPollingServices() {
    static AgentCommandPollingServices services;
    return services;
}

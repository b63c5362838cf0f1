// The operator-site resolution's services of the agent: operator sites made from the action-site
// masthead, the subscribed operators of the settings store, the agent and debug logs, and the
// removal of a site through the agent's subscription services (the report manager's notice, the
// deletion through the advice pool).
#include "agent/client/AgentManagerServices.h"

#include "agent/client/ClientDebugMessages.h"
#include "agent/client/SitesFromMasthead.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/operators/OperatorSiteSets.h"
#include "agent/sites/subscription/SubscriptionServices.h"
#include "foundation/core/textview/StdTextViews.h"

namespace {

class AgentOperatorSiteServices final : public OperatorSiteServices {
public:
    Site* AddOperatorSiteFromMasthead(const FileLocation& masthead, std::string_view name,
                                      std::uint32_t sequence) override {
        return ::AddOperatorSiteFromMasthead(masthead, StdToUTF8Ref(name), sequence);
    }
    std::vector<std::string> Administrators() override { return SubscribedOperatorNames(); }
    void LogEntry(std::string_view text) override { Log::MakeEntry(text); }
    void SiteLogEntry(Site& site, std::string_view text) override {
        OperatorSiteLogEntry(site, text);
    }
    void NotifyDeletionSite(Site& site) override {
        SubscriptionServices::Current().NotifyDeletionSite(site);
    }
    void DeleteSite(Site& site) override { SubscriptionServices::Current().DeleteSite(site); }
    void DebugMessage(std::string_view text) override { ClientDebug::DebugMessage(text); }
};

} // namespace

void InstallAgentOperatorSiteServices() {
    static AgentOperatorSiteServices services;
    OperatorSiteServices::Install(&services);
}

// The user-interface callbacks' services of the agent: the subscribed-site list, the action
// manager's share of removed advice indices and relevance changes, the locations' user-notify flag
// and the control manager's stop request.
#include "agent/client/AgentManagerServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/control/ControlManager.h"
#include "agent/main/driver/UIConnect.h"
#include "agent/sites/Site.h"
#include "agent/sites/content/MessageLocation.h"

namespace {

class AgentUIConnectServices final : public UIConnectServices {
public:
    Site* FirstSite() override { return Site::m_list; }
    Site* NextSite(Site& site) override { return site.Next(); }
    void RemoveAdviceIndices(int first, int last) override {
        ActionManager::The().RemoveAdviceIndices(static_cast<std::uint32_t>(first),
                                                 static_cast<std::uint32_t>(last));
    }
    void LocationRelevant(const MessageLocation& location, bool relevant) override {
        ActionManager::The().LocationRelevant(location, relevant);
    }
    bool GetUserNotify(const MessageLocation& location) override {
        return location.HasFlag(MessageFlag::userNotify);
    }
    void SetUserNotify(MessageLocation& location, bool on) override { location.SetUserNotify(on); }
    bool GetStopRequest() override { return ControlManager::The().GetStopRequest(); }
};

} // namespace

void InstallAgentUIConnectServices() {
    static AgentUIConnectServices services;
    UIConnect::SetServices(&services);
}

// The command services' share of the agent's managers: the evaluation manager's command time and
// too-soon timer, the command poll, the action site, the gather, action and report managers,
// relay selection and the peer cache.
#include "agent/client/commands/AgentControlCommandServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/client/AgentServices.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/control/polling/CommandPollingManager.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/registration/RelaySelector.h"
#include "agent/reports/ReportManager.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "foundation/core/textview/StdTextViews.h"

void AgentControlCommandServices::SetLastCommandTime() {
    EvaluationManager::The().SetLastCommandTime();
}

// The evaluation's too-soon timer restarts when the agent's context has one.
void AgentControlCommandServices::ResetTooSoonTimer() {
    ResetAgentTooSoonTimer();
}

void AgentControlCommandServices::CommandPollNewMessageArrived(std::uint32_t type, std::uint32_t id,
                                                               std::uint32_t argument1,
                                                               std::uint32_t argument2) {
    CommandPollingManager::The().NewMessageArrived(static_cast<ClientCommandID>(type), id,
                                                   argument1, argument2);
}

void AgentControlCommandServices::PollForCommands(AuthenticationHandler* authentication,
                                                  bool force) {
    if (authentication) CommandPollingManager::The().PollForCommands(*authentication, force);
}

bool AgentControlCommandServices::HasActionSite() {
    return ActionManager::The().GetActionSite() != nullptr;
}

std::uint32_t AgentControlCommandServices::ActionSiteVersion() {
    const Site* site = ActionManager::The().GetActionSite();
    return site ? site->m_currentVersion : 0;
}

std::uint32_t AgentControlCommandServices::ActionSiteVersionChecksum() {
    const Site* site = ActionManager::The().GetActionSite();
    return site ? CRC(site->m_currentManyVersion) : 0;
}

std::string AgentControlCommandServices::ActionSiteUrl() {
    const Site* site = ActionManager::The().GetActionSite();
    return site ? UTF8ToStd(site->SiteLocatorText()) : std::string();
}

bool AgentControlCommandServices::WouldGatherMatchingSites(bool& found, std::string& name,
                                                           std::string& version,
                                                           std::uint32_t commandVersion,
                                                           bool multiPartVersion,
                                                           std::uint32_t siteChecksum) {
    name.clear();
    version.clear();
    return GatherManager::The().WouldGatherMatchingSites(found, name, version, commandVersion,
                                                         multiPartVersion, siteChecksum);
}

void AgentControlCommandServices::TriggerNonTimerRetry() {
    GatherManager::The().TriggerNonTimerRetry();
}

void AgentControlCommandServices::ReceivedDownloadPing(std::uint64_t actionId) {
    ActionManager::The().ReceivedDownloadPing(actionId);
}

void AgentControlCommandServices::ReceivedDownloadCRCPing(std::uint32_t crc) {
    ActionManager::The().ReceivedDownloadCRCPing(crc);
}

void AgentControlCommandServices::NonTimerTriggerPendingDownloads() {
    ActionManager::The().NonTimerTriggerPendingDownloads();
}

void AgentControlCommandServices::ForceReport() {
    ReportManager::The().ForceReport();
}

// A connection event lets relay selection's next attempt through at once.
void AgentControlCommandServices::SetRelaySelectorConnectionEvent() {
    RelaySelector::The().SetRetryNow();
}

void AgentControlCommandServices::SetPeerCacheMayAnswer(bool value) {
    VornhiveDownloadCache::The().SetMayAnswerPeers(value);
}

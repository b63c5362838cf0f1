// The agent's availability answers, over the client download manager, the relay questions and
// the options.
#include "agent/actions/relevant/AgentDownloadAvailability.h"

#include "agent/actions/relaydownloads/ItemizedDownloadsAvailable.h"
#include "agent/actions/relayqueries/DownloadsAvailable.h"
#include "agent/eval/evaluator/Interruptor.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/registration/RegistrationServices.h"
#include "agent/settings/options/OptionCache.h"
#include "foundation/core/exceptions/DebuggableException.h"

#include <exception>
#include <string>
#include <typeinfo>

namespace {

// _ZELClient_Download_CheckAvailabilitySeconds.
constexpr NumericOptionId cCheckAvailabilitySecondsOption = 55;

} // namespace

bool AgentDownloadAvailability::JobOpen() {
    return ClientDownloadManager::The().JobOpen();
}

bool AgentDownloadAvailability::NeedsPeerProcessing(std::uint64_t actionId) {
    return VornhiveDownloadCache::The().NeedsPeerProcessing(actionId);
}

bool AgentDownloadAvailability::IsPeerRemoveList(std::uint64_t actionId) {
    return VornhiveDownloadCache::The().IsPeerRemoveList(actionId);
}

bool AgentDownloadAvailability::AllDownloadsAvailable(
    std::uint64_t actionId, const std::list<RelevantDownloadItem>& downloads,
    DownloadManager::Status& status) {
    if (NewStyleDownloadRequest(downloads))
        return ItemizedDownloadsAvailable(actionId, downloads, status);
    return ::DownloadsAvailable(actionId, configuration_, downloads, status);
}

bool AgentDownloadAvailability::ItemizedDownloadsAvailable(
    std::uint64_t actionId, const std::list<RelevantDownloadItem>& downloads,
    DownloadManager::Status& status) {
    // The check narrows its list to the files the relay lacks; the pending list keeps the
    // action's whole list and asks again for all of them.
    std::list<RelevantDownloadItem> asked = downloads;
    try {
        return ::ItemizedDownloadsAvailable(actionId, configuration_, asked, status);
    } catch (const StopRequest&) {
        throw;
    } catch (const std::exception& failed) {
        // A question that fails (an answer that cannot be read, an item it cannot name) is a "no"
        // like a failed request: the action waits in the pending list for the checking interval
        // instead of asking again at every pass. Only the kind of failure is logged: the relay's
        // text stays out of the log.
        Registration().LogEntry("ItemizedDownloadsAvailable: false (action id " +
                                std::to_string(actionId) +
                                "); the question failed: " + DemangledTypeName(typeid(failed)));
        return false;
    }
}

TimeInterval AgentDownloadAvailability::CheckAvailabilityInterval() {
    const std::uint32_t seconds =
        OptionCache::The().GetValueNumeric(cCheckAvailabilitySecondsOption);
    return TimeInterval(static_cast<std::int64_t>(seconds) * 1'000'000);
}

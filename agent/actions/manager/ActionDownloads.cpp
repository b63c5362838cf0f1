// The action manager's side of action downloads: an action that waits for its downloads joins the
// download-pending list once, and a hash mismatch is logged and retried as the settings say.
#include "agent/actions/manager/ActionDownloads.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/control/log/EMsg.h"
#include "agent/settings/options/OptionCache.h"

#include <stdexcept>
#include <string>

namespace {

// _ZELClient_Download_RetryHashMismatch.
constexpr BooleanOptionId cRetryHashMismatchOption = 46;
// _ZELClient_Download_SizeLimitMB.
constexpr NumericOptionId cSizeLimitMBOption = 56;

ActionDownloadServices*& InstalledDownloadServices() {
    static ActionDownloadServices* installed = nullptr;
    return installed;
}

} // namespace

ActionDownloadServices& ActionDownloadServices::Current() {
    if (InstalledDownloadServices() == nullptr)
        throw std::logic_error("no action download services are installed");
    return *InstalledDownloadServices();
}

void ActionDownloadServices::Install(ActionDownloadServices* services) {
    InstalledDownloadServices() = services;
}

bool ActionDownloadServices::IsInstalled() {
    return InstalledDownloadServices() != nullptr;
}

void ActionManager::AddToDownloadPendingList(std::uint64_t actionId, const TimeInterval& retry,
                                             const std::list<RelevantDownloadItem>& items,
                                             DownloadManager::Status status) {
    if (PendingList::InList(actionId)) return;
    ActionDebugMessage(actionId, "Adding to pending list.");
    PendingList::Add(actionId, PendingList::Now(), retry, items, status);
}

bool HandleHashMismatch(const DownloadHashMismatchErrorInfo& mismatch, const ActionLogID& id) {
    LogActionMessage(id, "Download attempt failed due to hash mismatch. Calculated Hash for file " +
                             mismatch.badIndices + ":" + mismatch.badHashes);
    return OptionCache::The().GetValueBoolean(cRetryHashMismatchOption);
}

void SetupChangeSettingConstraint(TestConstraint& test, std::uint64_t actionId,
                                  const ActionData& data) {
    test.SetConstraint(actionId, data.constraintCode,
                       std::to_string(OptionCache::The().GetValueNumeric(cSizeLimitMBOption)), {});
}

// The action manager's side of the download-pending list: an action that waits for its downloads
// joins the list once.
#include "agent/actions/ActionManager.h"

#include "agent/actions/relevant/PendingList.h"
#include "agent/control/log/EMsg.h"

void ActionManager::AddToDownloadPendingList(std::uint64_t actionId, const TimeInterval& retry,
                                             const std::list<RelevantDownloadItem>& items,
                                             DownloadManager::Status status) {
    if (PendingList::InList(actionId)) return;
    ActionDebugMessage(actionId, "Adding to pending list.");
    PendingList::Add(actionId, PendingList::Now(), retry, items, status);
}

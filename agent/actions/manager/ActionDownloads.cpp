// The action manager's side of the download-pending list: adding an action that waits for its
// downloads, taking it out, the relay's pings and the forced retries.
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

void ActionManager::RemoveFromDownloadPendingList(std::uint64_t actionId) {
    PendingList::RemoveFromList(actionId);
}

void ActionManager::ReceivedDownloadPing(std::uint64_t actionId) {
    PendingList::SetReceivedPing(actionId);
}

void ActionManager::ReceivedDownloadCRCPing(std::uint32_t crc) {
    PendingList::SetReceivedCRCPing(crc);
}

bool ActionManager::HasDownloadWaiting() const {
    return PendingList::HasRecievedPing();
}

void ActionManager::TriggerDownloadsBlockedByBusy() {
    PendingList::TriggerBlockedByBusy();
}

void ActionManager::NonTimerTriggerPendingDownloads() {
    nonTimerTrigger = true;
    PendingList::TriggerRetries();
}

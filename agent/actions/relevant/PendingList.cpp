// The pending download list and the paced availability question over it.
#include "agent/actions/relevant/PendingList.h"

#include "foundation/formats/url/HexDecoder.h"
#include "foundation/text/checksums/ChecksumReceiver.h"

#include <string>
#include <utility>

struct PendingList::Entry {
    std::uint64_t actionId = 0;
    Instant time;
    bool wholeAction = true;
    std::uint32_t hashCRC = 0;
    TimeInterval interval;
    Entry* next = nullptr;
    bool retryTriggered = false;
    bool pingReceived = false;
    DownloadManager::Status status = DownloadManager::ReadyForRequest;
};

PendingList::Entry* PendingList::head_ = nullptr;

namespace {

std::function<Instant()>& Clock() {
    static std::function<Instant()> clock;
    return clock;
}

PacedAllowance& PingedQuestions() {
    static PacedAllowance allowance(PendingList::cPingedQuestionsAtOnce,
                                    PendingList::cPingedQuestionSpacing);
    return allowance;
}

// Empties the list when the process exits.
struct ListCleanup {
    ~ListCleanup() { PendingList::Cleanup(); }
} gCleanup;

} // namespace

bool NewStyleDownloadRequest(const std::list<RelevantDownloadItem>& items) {
    return !items.empty() && !items.front().byOrdinal;
}

std::uint32_t CRCOfHexHash(ConstData hexText) {
    const std::string bytes = HexDecode(hexText);
    ChecksumReceiver crc;
    crc.Start();
    crc.Receive(ConstData(std::string_view(bytes)));
    crc.ReceiveEnd();
    return crc.Checksum();
}

void PendingList::SetClock(std::function<Instant()> clock) {
    Clock() = std::move(clock);
}

Instant PendingList::Now() {
    return Clock() ? Clock()() : Instant::Now();
}

void PendingList::Push(Entry entry) {
    entry.next = head_;
    head_ = new Entry(entry);
}

void PendingList::Add(std::uint64_t actionId, Instant time, TimeInterval interval,
                      const std::list<RelevantDownloadItem>& downloads,
                      DownloadManager::Status status) {
    if (downloads.empty()) return;
    Entry entry;
    entry.actionId = actionId;
    entry.time = time;
    entry.interval = interval;
    entry.status = status;
    if (!NewStyleDownloadRequest(downloads)) return Push(entry);
    for (const RelevantDownloadItem& item : downloads) {
        // A by-ordinal item after the hashed ones stands for the rest of the action.
        if (item.byOrdinal) return Push(entry);
        Entry one = entry;
        one.wholeAction = false;
        one.hashCRC = CRCOfHexHash(ConstData(std::string_view(item.hashValue)));
        Push(one);
    }
}

bool PendingList::InList(std::uint64_t actionId) {
    for (const Entry* e = head_; e; e = e->next)
        if (e->actionId == actionId) return true;
    return false;
}

bool PendingList::InList(std::uint64_t actionId, Instant& time, TimeInterval& interval,
                         bool& retryTriggered, bool& pinged) {
    bool found = false;
    for (const Entry* e = head_; e; e = e->next) {
        if (e->actionId != actionId) continue;
        found = true;
        time = e->time;
        interval = e->interval;
        retryTriggered = e->retryTriggered;
        if (e->wholeAction || !e->pingReceived) {
            pinged = e->pingReceived;
            return true;
        }
    }
    // Every entry is a pinged per-download entry.
    if (found) pinged = true;
    return found;
}

DownloadManager::Status PendingList::GetStatus(std::uint64_t actionId) {
    for (const Entry* e = head_; e; e = e->next)
        if (e->actionId == actionId) return e->status;
    return DownloadManager::ReadyForRequest;
}

template <class Condition>
bool PendingList::RemoveIf(Condition condition) {
    bool removed = false;
    for (Entry** at = &head_; *at;) {
        if (!condition(**at)) {
            at = &(*at)->next;
            continue;
        }
        Entry* gone = *at;
        *at = gone->next;
        delete gone;
        removed = true;
    }
    return removed;
}

bool PendingList::RemoveFromList(std::uint64_t actionId) {
    return RemoveIf([actionId](const Entry& e) { return e.actionId == actionId; });
}

void PendingList::SetReceivedPing(std::uint64_t actionId) {
    for (Entry* e = head_; e; e = e->next) {
        if (e->actionId != actionId) continue;
        e->pingReceived = true;
        e->time = Now();
        e->interval = pingInterval;
        return;
    }
}

void PendingList::SetReceivedCRCPing(std::uint32_t crc) {
    const Instant now = Now();
    for (Entry* e = head_; e; e = e->next) {
        if (e->hashCRC != crc) continue;
        e->pingReceived = true;
        e->time = now;
        e->interval = pingInterval;
    }
}

bool PendingList::HasRecievedPing() {
    for (const Entry* e = head_; e; e = e->next)
        if (e->pingReceived) return true;
    return false;
}

void PendingList::TriggerRetries() {
    for (Entry* e = head_; e; e = e->next)
        e->retryTriggered = true;
}

void PendingList::TriggerBlockedByBusy() {
    RemoveIf([](const Entry& e) { return e.status == DownloadManager::NoJobSlot; });
}

void PendingList::Cleanup() {
    while (head_) {
        Entry* gone = head_;
        head_ = gone->next;
        delete gone;
    }
    PingedQuestions() = PacedAllowance(cPingedQuestionsAtOnce, cPingedQuestionSpacing);
}

std::size_t PendingList::Size() {
    std::size_t size = 0;
    for (const Entry* e = head_; e; e = e->next)
        ++size;
    return size;
}

bool PendingList::TakePingedQuestion(Instant now) {
    return PingedQuestions().Take(now);
}

bool DownloadsAvailable(std::uint64_t actionId, const std::list<RelevantDownloadItem>& downloads,
                        DownloadAvailabilityServices& services) {
    const Instant now = PendingList::Now();
    Instant time;
    TimeInterval interval;
    bool retryTriggered = false;
    bool pinged = false;
    DownloadManager::Status status = DownloadManager::ReadyForRequest;
    // The action's new entries replace its old ones: it is asked about again and again.
    const auto enter = [&](Instant at, TimeInterval period) {
        PendingList::RemoveFromList(actionId);
        PendingList::Add(actionId, at, period, downloads, status);
        return false;
    };
    if (!PendingList::InList(actionId, time, interval, retryTriggered, pinged)) {
        if (downloads.empty()) return true;
        if (services.AllDownloadsAvailable(actionId, downloads, status)) return true;
        return enter(now, services.CheckAvailabilityInterval());
    }
    if (downloads.empty()) {
        PendingList::RemoveFromList(actionId);
        return true;
    }
    const bool inWindow = time - interval <= now && now <= time + interval;
    const bool due = retryTriggered || !inWindow;
    // A ping asks before its time only within the allowance of pinged questions.
    const bool pingAsks =
        !due && pinged && services.JobOpen() && PendingList::TakePingedQuestion(now);
    if (!due && !pingAsks && !services.NeedsPeerProcessing(actionId)) return false;
    if (services.IsPeerRemoveList(actionId)) PendingList::RemoveFromList(actionId);
    if (services.AllDownloadsAvailable(actionId, downloads, status)) return true;
    if (retryTriggered) return enter(time, interval);
    if (inWindow && !pingAsks) return false;
    return enter(now, services.CheckAvailabilityInterval());
}

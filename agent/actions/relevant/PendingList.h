// PendingList: the process-wide list of actions whose downloads are not yet available, which paces
// the availability questions. An action just asked about waits for its interval around the time
// it was asked, unless the relay pings that something became available or a retry is forced. An
// action has one entry per download (new-style requests, asked item by item by hash) or one
// whole-action entry; an action asked about again and still waiting gets new entries in place of
// its old ones. A ping comes by datagram, which anyone may send: the questions that pings ask
// before their time are given out within an allowance of their own. Main thread only: the list
// has no lock.
#pragma once

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadManager.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/time/EventCounts.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>

// Whether the request asks the relay item by item: the list is not empty and its first item is
// named by its hash, not by its ordinal.
bool NewStyleDownloadRequest(const std::list<RelevantDownloadItem>& items);
// The CRC-32/BZIP2 of the bytes that the hexadecimal text names; throws InvalidHexDigit for text
// that is not hexadecimal.
std::uint32_t CRCOfHexHash(ConstData hexText);

class PendingList {
public:
    // The least waiting period, and the one after a ping (6 times as long).
    static constexpr TimeInterval minimumRetryInterval = TimeInterval(10LL * 60 * 1'000'000);
    static constexpr TimeInterval pingInterval = TimeInterval(6 * 10LL * 60 * 1'000'000);
    // The questions pings may ask before the waiting period ends: as many as this at once, then
    // one every spacing, at most cPingedQuestionsPerMinute in any minute. A ping past them stays,
    // and asks once one is given.
    static constexpr std::uint32_t cPingedQuestionsAtOnce = 3;
    static constexpr TimeInterval cPingedQuestionSpacing = TimeInterval(10LL * 1'000'000);
    static constexpr std::uint32_t cPingedQuestionsPerMinute =
        cPingedQuestionsAtOnce +
        static_cast<std::uint32_t>(60'000'000 / cPingedQuestionSpacing.Microseconds());

    static void Add(std::uint64_t actionId, Instant time, TimeInterval interval,
                    const std::list<RelevantDownloadItem>& downloads,
                    DownloadManager::Status status);
    static bool InList(std::uint64_t actionId);
    // Also the time, interval and retry flag of the action's entries, and whether its pending
    // downloads were pinged (see PendingList.cpp).
    static bool InList(std::uint64_t actionId, Instant& time, TimeInterval& interval,
                       bool& retryTriggered, bool& pinged);
    // The status of the action's newest entry; ReadyForRequest without one.
    static DownloadManager::Status GetStatus(std::uint64_t actionId);
    static bool RemoveFromList(std::uint64_t actionId);
    // The entries the list holds, of every action.
    static std::size_t Size();
    // Whether a ping may ask before its action's waiting period ends, taking one of the
    // allowance's questions at `now` when it may.
    static bool TakePingedQuestion(Instant now);
    static void SetReceivedPing(std::uint64_t actionId);
    static void SetReceivedCRCPing(std::uint32_t crc);
    static bool HasRecievedPing();
    static void TriggerRetries();
    // Drops the entries whose question found no free job slot, so that they are asked at once.
    static void TriggerBlockedByBusy();
    // Empties the list and gives the pinged questions their allowance afresh.
    static void Cleanup();

    // The clock of pings (empty: Instant::Now).
    static void SetClock(std::function<Instant()> clock);
    static Instant Now();

private:
    struct Entry;
    static void Push(Entry entry);
    template <class Condition>
    static bool RemoveIf(Condition condition);
    static Entry* head_;
};

// What an availability question needs besides the list: the download manager's job slots, the peer
// cache, the relay's answer and the checking interval setting.
class DownloadAvailabilityServices {
public:
    virtual ~DownloadAvailabilityServices() = default;
    virtual bool JobOpen() = 0;
    // The peer cache: the action needs peer processing; it is listed for removal.
    virtual bool NeedsPeerProcessing(std::uint64_t actionId) = 0;
    virtual bool IsPeerRemoveList(std::uint64_t actionId) = 0;
    // Asks the peers or the relay (AllDownloadsAvailable); `status` comes preset to
    // ReadyForRequest and takes the answer's status.
    virtual bool AllDownloadsAvailable(std::uint64_t actionId,
                                       const std::list<RelevantDownloadItem>& downloads,
                                       DownloadManager::Status& status) = 0;
    // "_ZELClient_Download_CheckAvailabilitySeconds", as an interval.
    virtual TimeInterval CheckAvailabilityInterval() = 0;
};

// Whether the action's downloads are available, asking only when its waiting period allows; an
// action that must keep waiting is (re)entered in the pending list.
bool DownloadsAvailable(std::uint64_t actionId, const std::list<RelevantDownloadItem>& downloads,
                        DownloadAvailabilityServices& services);

// The distribution delay of an action and the start of its distribution.
#include "agent/actions/manager/DistributionPeriod.h"

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/notation/Notation.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/text/timetext/TimeToText.h"

#include <exception>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

std::uint64_t DistributionDelaySeconds(std::uint32_t periodMinutes, std::uint32_t random) {
    constexpr std::uint64_t cRandomRange = 4294967295u;
    // random × span overflows 64 bits for long periods; with span = whole × range + rest, the
    // quotient is random × whole plus random × rest / range, and rest is below the range.
    const std::uint64_t span = std::uint64_t{periodMinutes} * 60;
    const std::uint64_t whole = span / cRandomRange;
    const std::uint64_t rest = span % cRandomRange;
    return random * whole + random * rest / cRandomRange;
}

std::uint64_t StartDistribution(std::uint32_t periodMinutes, std::uint32_t random, Instant now,
                                ActionState& state, const ActionLogID& id) {
    const std::uint64_t delay = DistributionDelaySeconds(periodMinutes, random);
    state.m_distributionTime = now + TimeInterval(static_cast<std::int64_t>(delay) * 1'000'000);
    LogActionMessage(id, "Action temporal distribution - delay for " + std::to_string(delay) +
                             " seconds.");
    return delay;
}

namespace {

constexpr std::uint8_t cWaitingForTimeCode = 208;
constexpr std::uint8_t cDownloadsPendingCode = 209;
constexpr std::uint8_t cNotTranscodableCode = 237;

void Constrain(ActionData& data, std::uint8_t code) {
    data.constrained = true;
    data.constraintCode = code;
}

// The distribution has not come (or must start again): the action waits until `until`, or for a
// new draw when it is zero.
DistributionOutcome WaitForDistribution(const DistributionContext& context, ActionData& data,
                                        Instant until) {
    Constrain(data, cWaitingForTimeCode);
    if (context.constraint != nullptr) {
        context.constraint->SetConstraint(context.id.actionId, cWaitingForTimeCode, {}, {});
        context.constraint->mirrorCheck = context.itemHasDownloads;
        context.constraint->waitUntil = until;
    }
    return DistributionOutcome::wait;
}

bool Pending(const DistributionContext& context, const DownloadCheck& result) {
    return context.hasItem && context.itemHasDownloads && !result.ready && !result.available;
}

DistributionOutcome DistributeOverPeriod(const DistributionContext& context, ActionState& state,
                                         ActionData& data, DownloadCheck& result) {
    const Instant start = state.m_distributionTime;
    if (start == Instant()) {
        result = context.check();
        if (result.passed && !Pending(context, result)) {
            StartDistribution(context.periodMinutes, context.random(), context.now, state,
                              context.id);
            return DistributionOutcome::wait;
        }
        // With no time drawn yet the time has not "not come": the answer just given decides.
    } else if (context.now < start) {
        return WaitForDistribution(context, data, start);
    } else {
        result = context.check();
    }
    if (!result.passed) return DistributionOutcome::downloadPhase;
    if (Pending(context, result)) {
        state.m_distributionTime = Instant();
        return WaitForDistribution(context, data, Instant());
    }
    if (context.hasItem && context.itemHasDownloads && !result.ready) {
        LogActionMessage(context.id, "Distributed - DownloadsAvailable");
    } else if (!context.offerAwaitingAcceptance) {
        LogActionMessage(context.id, "Distributed - time has arrived");
    }
    return DistributionOutcome::downloadPhase;
}

DistributionOutcome GateWithoutPeriod(const DistributionContext& context, ActionData& data,
                                      DownloadCheck& result) {
    result = context.check();
    if (!result.passed || !context.hasItem || !context.itemHasDownloads)
        return DistributionOutcome::downloadPhase;
    switch (result.status) {
    case DownloadManager::NoJobSlot:
    case DownloadManager::Failed:
    case DownloadManager::ReadyForRequest:
    case DownloadManager::HashMismatch:
        break;
    default:
        return DistributionOutcome::downloadPhase;
    }
    if (result.status == DownloadManager::HashMismatch && context.retryHashMismatch)
        return DistributionOutcome::downloadPhase;
    if (result.ready || result.available) {
        LogActionMessage(context.id, "Non-Distributed - DownloadsAvailable");
        return DistributionOutcome::downloadPhase;
    }
    Constrain(data, cDownloadsPendingCode);
    if (context.constraint != nullptr)
        context.constraint->SetConstraint(context.id.actionId, cDownloadsPendingCode,
                                          data.siteContext, {});
    return DistributionOutcome::wait;
}

} // namespace

void SetTranscodeConstraint(ActionData& data, std::uint32_t index, RelevantActionItem* item) {
    const ActionLogID id = ComputeActionIdentifier(index);
    PendingList::RemoveFromList(id.actionId);
    Constrain(data, cNotTranscodableCode);
    if (item != nullptr) item->constraint.SetConstraint(id.actionId, cNotTranscodableCode, {}, {});
    LogActionMessage(id, "Action bytes did not transcode to UTF8.");
}

std::string TenMinutesAfter(Instant at) {
    return std::string("absolute value of (now - local time \"") +
           TimeToText(at, TimeZone::Local()).CString() + "\") > 10 * minute";
}

void SetupTimedConstraint(TestConstraint& test, std::uint64_t actionId, const ActionData& data,
                          Instant now) {
    test.SetConstraint(actionId, data.constraintCode, data.siteContext, TenMinutesAfter(now));
    ClientDownloadManager::The().ClearFailure(actionId, data.siteName);
}

DistributionOutcome DistributeAction(const DistributionContext& context, ActionState& state,
                                     ActionData& data, DownloadCheck& result) {
    if (context.periodMinutes != 0) return DistributeOverPeriod(context, state, data, result);
    return GateWithoutPeriod(context, data, result);
}

void LogRemovedFiles(std::uint32_t groupIndex, const std::string& siteName) {
    FileLocation folder = StoragePath::GetGlobalLocation().Child(cRESERVED_DIRECTORY_DOWNLOAD);
    if (!siteName.empty()) folder = folder.Child(StdToUTF8Ref(siteName));
    ActionManagerServices& actions = ActionManagerServices::Current();
    const std::uint32_t count = ManagerAdviceList().Count();
    for (std::uint32_t number = 0; number <= 0xFFFF; ++number) {
        const std::uint32_t index =
            actions.FindSubActionAdviceListIndex(groupIndex, static_cast<std::uint16_t>(number));
        if (index >= count) break;
        try {
            const ActionLogID id = ComputeActionIdentifier(index);
            const FileLocation marker =
                folder.Child(StdToUTF8Ref(std::to_string(id.actionId))).Child(U8("removed"));
            if (!fs::exists(fs::path(UTF8ToStd(marker.PathRef())))) continue;
            LogActionMessage(id, "Removed pre-cached files due to setting.");
            ForceNonexistenceWithRetry(marker, ClientFileRetryLog::The());
        } catch (const std::exception&) {
            // The next sub-action is looked at all the same.
        }
    }
}

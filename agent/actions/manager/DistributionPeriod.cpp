// The distribution delay of an action and the start of its distribution.
#include "agent/actions/manager/DistributionPeriod.h"

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/ActionDownloads.h"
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
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

DownloadPhaseServices*& InstalledPhaseServices() {
    static DownloadPhaseServices* installed = nullptr;
    return installed;
}

DistributionServices*& InstalledDistributionServices() {
    static DistributionServices* installed = nullptr;
    return installed;
}

} // namespace

DownloadPhaseServices& DownloadPhaseServices::Current() {
    if (InstalledPhaseServices() == nullptr)
        throw std::logic_error("no download phase services are installed");
    return *InstalledPhaseServices();
}

void DownloadPhaseServices::Install(DownloadPhaseServices* services) {
    InstalledPhaseServices() = services;
}

bool DownloadPhaseServices::IsInstalled() {
    return InstalledPhaseServices() != nullptr;
}

DistributionServices& DistributionServices::Current() {
    if (InstalledDistributionServices() == nullptr)
        throw std::logic_error("no distribution services are installed");
    return *InstalledDistributionServices();
}

void DistributionServices::Install(DistributionServices* services) {
    InstalledDistributionServices() = services;
}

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

namespace {

constexpr std::int64_t cMinute = 60'000'000;
constexpr std::uint8_t cDiskLimitedCode = 231;
constexpr std::uint8_t cDiskFreeLimitedCode = 232;
constexpr std::uint8_t cHashMismatchCode = 236;
constexpr std::uint8_t cSizeLimitedCode = 241;
constexpr std::uint8_t cNoSpaceCode = 247;

// The downloads are not there yet: the action waits with 209; a job that is busy, running or
// waiting to retry is what the cached condition watches.
bool WaitForDownloads(const DistributionContext& context, DownloadManager::Status status,
                      ActionData& data) {
    Constrain(data, cDownloadsPendingCode);
    if (context.constraint != nullptr &&
        (status == DownloadManager::NoJobSlot || status == DownloadManager::Downloading ||
         status == DownloadManager::WaitingToRetry)) {
        TestConstraint& c = *context.constraint;
        c.SetConstraint(context.id.actionId, cDownloadsPendingCode, data.siteContext, {});
        c.useRecordedStatus = true;
        c.lastDownloadStatus = status;
    }
    return false;
}

// SetupTimedConstraint over the phase's download manager.
bool TimedWait(const DistributionContext& context, ActionData& data, std::uint8_t code,
               std::string_view line, DownloadPhaseServices& services) {
    LogActionMessage(context.id, line);
    Constrain(data, code);
    if (context.constraint != nullptr) {
        context.constraint->SetConstraint(context.id.actionId, code, data.siteContext,
                                          TenMinutesAfter(context.now));
        services.ClearFailure(context.id.actionId, data.siteName);
    }
    return false;
}

bool SubmitJob(const DistributionContext& context, ActionData& data, const DownloadList& downloads,
               DownloadPhaseServices& services) {
    DownloadManager::Status status = DownloadManager::Failed;
    try {
        status = services.RequestJob(data);
    } catch (const std::exception&) {
        throw DownloadJobFailed();
    }
    const std::uint64_t id = context.id.actionId;
    switch (status) {
    case DownloadManager::Downloading:
        services.AnnounceDownload(id);
        LogActionMessage(context.id, "Submitting download request");
        for (std::uint32_t i = 0; i < downloads.GetCount(); ++i) {
            const DownloadFileInfo& file = downloads.GetDownloadFileInfo(i);
            services.DebugMessage(id, "Download url: '" + UTF8ToStd(file.url.UText()) + "'" +
                                          (file.required ? "" : " (skip non relevant)"));
        }
        return WaitForDownloads(context, status, data);
    case DownloadManager::Available:
        LogActionMessage(context.id, "JobReady - ok to start");
        return true;
    case DownloadManager::NoJobSlot:
        LogActionMessage(context.id,
                         "Busy after ProcessJobRequest -  add to pending list for 1 hour");
        services.AddToPendingList(id, TimeInterval(60 * cMinute), status);
        return WaitForDownloads(context, status, data);
    default:
        LogActionMessage(context.id,
                         "Error after ProcessJobRequest -  add to pending list for 1 minute");
        services.AddToPendingList(id, TimeInterval(cMinute), status);
        return WaitForDownloads(context, status, data);
    }
}

} // namespace

bool ProcessDownloadPhase(const DistributionContext& context, const DownloadCheck& result,
                          std::uint32_t retryMinutes, bool continueWhenDiskLimited,
                          ActionData& data, const DownloadList& downloads,
                          DownloadPhaseServices& services) {
    const std::uint64_t id = context.id.actionId;
    switch (result.status) {
    case DownloadManager::SizeLimitExceeded:
        LogActionMessage(context.id, "JobSizeLimited - try again when Download Limit changes");
        Constrain(data, cSizeLimitedCode);
        if (context.constraint != nullptr)
            SetupChangeSettingConstraint(*context.constraint, id, data);
        return false;
    case DownloadManager::DiskLimitExceeded:
        if (continueWhenDiskLimited) {
            LogActionMessage(context.id, "Bypassing JobDiskLimited due to pre-cache setting");
            services.ClearFailure(id, data.siteName);
            return true;
        }
        return TimedWait(context, data, cDiskLimitedCode,
                         "JobDiskLimited - try again in 10 minutes", services);
    case DownloadManager::DiskFreeExceeded:
        return TimedWait(context, data, cDiskFreeLimitedCode,
                         "JobDiskFreeLimited - try again in 10 minutes", services);
    case DownloadManager::HashMismatch:
        if (!context.retryHashMismatch) {
            LogActionMessage(context.id, "JobHashMismatch - cancel and fail action");
            services.Cancel(id, data.siteName);
            throw DownloadJobHashMismatch();
        }
        return TimedWait(context, data, cHashMismatchCode,
                         "JobHashMismatch - try again in 10 minutes", services);
    case DownloadManager::RelayNoSpace:
        LogActionMessage(context.id, "ActiveDownloadsNoSpace - try again in 10 minutes");
        Constrain(data, cNoSpaceCode);
        if (context.constraint != nullptr)
            context.constraint->SetConstraint(id, cNoSpaceCode, data.siteContext, {});
        return false;
    case DownloadManager::Failed:
        LogActionMessage(context.id, "JobFailed - cancel and fail action");
        services.Cancel(id, data.siteName);
        throw DownloadJobFailed();
    default:
        break;
    }
    if (!result.available) return result.ready;
    services.ApplyJobSettings();
    switch (result.status) {
    case DownloadManager::NoJobSlot:
        LogActionMessage(context.id, "Busy - retry in an hour");
        services.AddToPendingList(id, TimeInterval(60 * cMinute), result.status);
        return WaitForDownloads(context, result.status, data);
    case DownloadManager::NotInitialized:
        LogActionMessage(context.id, "ConfigurationError - failing action");
        throw DownloadConfigurationError();
    case DownloadManager::Available:
        LogActionMessage(context.id, "JobReady - ok to start");
        return true;
    case DownloadManager::Downloading:
        services.DebugMessage(id, "JobInProgress - add to pending list");
        services.AddToPendingList(id, TimeInterval(60 * cMinute), result.status);
        return WaitForDownloads(context, result.status, data);
    case DownloadManager::ReadyForRequest:
        return SubmitJob(context, data, downloads, services);
    case DownloadManager::WaitingToRetry:
        services.DebugMessage(id, "JobWaitingForRetry - add to pending list eta + 10");
        services.AddToPendingList(
            id, TimeInterval(std::int64_t{retryMinutes} * cMinute + 10'000'000), result.status);
        return WaitForDownloads(context, result.status, data);
    default:
        return WaitForDownloads(context, result.status, data);
    }
}

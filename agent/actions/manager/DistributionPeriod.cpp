// The distribution delay of an action and the start of its distribution.
#include "agent/actions/manager/DistributionPeriod.h"

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/fields/ActionFieldReceiver.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/ActionDownloads.h"
#include "agent/actions/manager/ActionFileParsing.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/control/log/AgentLog.h"
#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/reports/ReportManager.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/advice/NewEvaluationContext.h"
#include "agent/sites/content/Message.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/filelist/ReadSTDFileList.h"
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/gather/SiteGatherHooks.h"
#include "agent/sites/notation/MessageFlags.h"
#include "agent/sites/notation/Notation.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/formats/mime/MIMEType.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/timetext/TimeToText.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// Returns a reference to the one stored pointer, so that Install can assign through it while
// Current and IsInstalled read the same place. It starts null. The services are not owned here:
// whoever installs them has to keep them alive until they are replaced or taken out.
DownloadPhaseServices*& InstalledPhaseServices() {
    static DownloadPhaseServices* installed = nullptr;
    return installed;
}

// The same kind of holder for the distribution services; the two are installed and taken out
// independently of each other.
DistributionServices*& InstalledDistributionServices() {
    static DistributionServices* installed = nullptr;
    return installed;
}

} // namespace

// Throws logic_error while nothing is installed, so a caller that gets a reference can use it
// without a null test. IsInstalled answers the same question without the throw.
DownloadPhaseServices& DownloadPhaseServices::Current() {
    if (InstalledPhaseServices() == nullptr)
        throw std::logic_error("no download phase services are installed");
    return *InstalledPhaseServices();
}

// Replaces whatever was installed before. A null pointer takes the services out, after which
// Current throws again.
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

bool DistributionServices::IsInstalled() {
    return InstalledDistributionServices() != nullptr;
}

// Scales a 32-bit random number to a delay between 0 and the whole period, both ends included. For
// 60 minutes the span is 3600 seconds: a random number of 0 gives 0, 2147483647 gives 1799
// (rounded down) and 4294967295 gives 3600.
std::uint64_t DistributionDelaySeconds(std::uint32_t periodMinutes, std::uint32_t random) {
    constexpr std::uint64_t cRandomRange = 4294967295u;
    // random × span overflows 64 bits for long periods; with span = whole × range + rest, the
    // quotient is random × whole plus random × rest / range, and rest is below the range.
    const std::uint64_t span = std::uint64_t{periodMinutes} * 60;
    // `whole` is 0 for periods up to 71582788 minutes, where the second term alone makes the
    // delay. At 71582789 minutes the span is 4294967340 seconds, which gives a whole of 1 and a
    // rest of 45.
    const std::uint64_t whole = span / cRandomRange;
    const std::uint64_t rest = span % cRandomRange;
    return random * whole + random * rest / cRandomRange;
}

// Sets the start in `state` only; the caller has to store that state, or a later evaluation would
// draw another start. The delay is turned from seconds into microseconds, so 1799 seconds adds
// 1799000000, and even the longest delay DistributionDelaySeconds can give fits in 64 bits.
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

// Records the verdict in `data` only. The item's cached condition is a separate step, which
// callers take just when there is an item.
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

// True while an item that has downloads finds them neither ready nor available. Ask this only
// after context.check() has run, because the check can change itemHasDownloads as well as give the
// result.
bool Pending(const DistributionContext& context, const DownloadCheck& result) {
    return context.hasItem && context.itemHasDownloads && !result.ready && !result.available;
}

// m_distributionTime carries the progress from one evaluation to the next. While it is zero, the
// downloads are checked and, if none is pending, a start is drawn and the action waits. Until that
// start no check is made at all; from then on the check is made and the download phase follows. A
// start drawn at 12:00:00 with a delay of 1799 seconds still waits at 12:10:00 and goes on at
// 12:29:59.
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
    // A check that did not pass is handed to the download phase, which works from its status;
    // holding the action here would hide a limit or a failure from that phase.
    if (!result.passed) return DistributionOutcome::downloadPhase;
    if (Pending(context, result)) {
        // With the start back at zero, the action draws a new one, with a full new delay, once its
        // downloads are no longer pending.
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

// With no period there is no start to wait for, so the downloads alone decide. An action without
// an item, or whose item has no downloads, goes straight on, as does one whose check did not pass.
DistributionOutcome GateWithoutPeriod(const DistributionContext& context, ActionData& data,
                                      DownloadCheck& result) {
    result = context.check();
    if (!result.passed || !context.hasItem || !context.itemHasDownloads)
        return DistributionOutcome::downloadPhase;
    // These four statuses are the ones that can hold the action here; for any other the download
    // phase has its own answer.
    switch (result.status) {
    case DownloadManager::NoJobSlot:
    case DownloadManager::Failed:
    case DownloadManager::ReadyForRequest:
    case DownloadManager::HashMismatch:
        break;
    default:
        return DistributionOutcome::downloadPhase;
    }
    // A mismatch that is to be retried goes on as well, because the ten minute wait for it is set
    // up in ProcessDownloadPhase.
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

// Takes the action off the pending list, then records code 237 in `data` and, when there is an
// item, in its cached condition too. The ids come from the advice list, so `index` must lie within
// it.
void SetTranscodeConstraint(ActionData& data, std::uint32_t index, RelevantActionItem* item) {
    const ActionLogID id = ComputeActionIdentifier(index);
    PendingList::RemoveFromList(id.actionId);
    Constrain(data, cNotTranscodableCode);
    if (item != nullptr) item->constraint.SetConstraint(id.actionId, cNotTranscodableCode, {}, {});
    LogActionMessage(id, "Action bytes did not transcode to UTF8.");
}

// Builds the text of a condition that becomes true once the clock is more than ten minutes away
// from `at`. The absolute value makes it work in both directions: if the clock is set back an
// hour, the wait ends at once instead of lasting an hour and ten minutes.
std::string TenMinutesAfter(Instant at) {
    return std::string("absolute value of (now - local time \"") +
           TimeToText(at, TimeZone::Local()).CString() + "\") > 10 * minute";
}

// The code is read from `data`, so the verdict has to be recorded there before this call. `now` is
// the moment the ten minutes are counted from.
void SetupTimedConstraint(TestConstraint& test, std::uint64_t actionId, const ActionData& data,
                          Instant now) {
    test.SetConstraint(actionId, data.constraintCode, data.siteContext, TenMinutesAfter(now));
    ClientDownloadManager::The().ClearFailure(actionId, data.siteName);
}

// The period alone picks the path. `result` is filled on each path that answers downloadPhase, so
// the caller can rely on it then; after a wait it may still be as it came in, because an action
// whose start lies ahead is not checked.
DistributionOutcome DistributeAction(const DistributionContext& context, ActionState& state,
                                     ActionData& data, DownloadCheck& result) {
    if (context.periodMinutes != 0) return DistributeOverPeriod(context, state, data, result);
    return GateWithoutPeriod(context, data, result);
}

// Looks in each sub-action's download folder for a marker named "removed", logs it and deletes it.
// The folder is made from the site name and the action id, so a marker for action 1234 lies in the
// folder 1234 below the site's.
void LogRemovedFiles(std::uint32_t groupIndex, const std::string& siteName) {
    FileLocation folder = StoragePath::GetGlobalLocation().Child(cRESERVED_DIRECTORY_DOWNLOAD);
    if (!siteName.empty()) folder = folder.Child(StdToUTF8Ref(siteName));
    ActionManagerServices& actions = ActionManagerServices::Current();
    const std::uint32_t count = ManagerAdviceList().Count();
    // The counter is wider than the 16-bit sub-action number, so the loop can end after 65535
    // instead of wrapping to 0. It stops earlier at the first number for which the lookup gives an
    // index outside the list.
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
            // With the marker gone, the next walk over the group does not log the same removal
            // again.
            ForceNonexistenceWithRetry(marker, ClientFileRetryLog::The());
        } catch (const std::exception&) {
            // The next sub-action is looked at all the same.
        }
    }
}

namespace {

// Intervals are counted in microseconds, so this is one minute.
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
    // The answer is fixed: false tells the caller that the action may not start yet, so the
    // branches of the download phase can return this call directly.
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

// An action the peer cache shares that cannot be downloaded here for lack of room: this agent
// stops sharing it and turns passive, so that it no longer asks its peers.
void BlockPeerDownload(const DistributionContext& context, std::string_view line) {
    VornhiveDownloadCache& peers = VornhiveDownloadCache::The();
    // Both have to hold, that the peer cache handles this action and that this agent is an active
    // peer; otherwise nothing is logged or blocked.
    if (!peers.IsPeerProcessingAction(context.id.actionId) || !peers.IsPeerClientActive()) return;
    LogActionMessage(context.id, line);
    peers.SetVornhiveDownloadBlocked(context.id.actionId);
}

// The peers could not deliver the action's files: the action leaves the pending list and waits
// with 209 for the relay, its job's failure cleared and its peer files dropped.
bool FallBackOnRelay(const DistributionContext& context, ActionData& data,
                     DownloadPhaseServices& services) {
    const std::uint64_t id = context.id.actionId;
    PendingList::RemoveFromList(id);
    Constrain(data, cDownloadsPendingCode);
    if (context.constraint != nullptr)
        context.constraint->SetConstraint(id, cDownloadsPendingCode, data.siteContext, {});
    services.ClearFailure(id, data.siteName);
    return false;
}

// Requests the job and turns the answer into the phase's own. True is returned only when the files
// are already there. A job that starts downloading gives false with no pending list entry from
// here, while a busy or failed request gives false and an entry that lasts an hour or a minute.
bool SubmitJob(const DistributionContext& context, ActionData& data, const DownloadList& downloads,
               DownloadPhaseServices& services) {
    DownloadManager::Status status = DownloadManager::Failed;
    try {
        status = services.RequestJob(context.id.actionId, data, context.hashMode, context.prefetch,
                                     context.preCachedIds);
    } catch (const std::exception&) {
        // Whatever standard exception the request threw, callers of the download phase see one
        // kind of failure.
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
        services.AddToPendingList(id, TimeInterval(60 * cMinute), context.itemDownloads, status);
        return WaitForDownloads(context, status, data);
    // A status of Failed lands here too, so a request that is answered with an error is tried
    // again after a minute; a request that throws fails the action instead.
    default:
        LogActionMessage(context.id,
                         "Error after ProcessJobRequest -  add to pending list for 1 minute");
        services.AddToPendingList(id, TimeInterval(cMinute), context.itemDownloads, status);
        return WaitForDownloads(context, status, data);
    }
}

} // namespace

// Turns the result of a download check into a go-ahead: true lets the action start, false makes it
// wait, and an exception fails it. The first switch deals with limits and failures, whatever
// `available` says. The second is reached only with `available` set and deals with the job's
// progress. A new status has to go into the right one of the two, or it falls to the defaults.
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
        BlockPeerDownload(context, "JobSizeLimited in peer action - set this client as passive");
        return false;
    case DownloadManager::DiskLimitExceeded:
        // In a pre-cache run a full disk does not hold the action back: the failure is cleared and
        // the answer is true, so ProcessGroupDownloadPrefetch goes on to its next sub-action.
        if (continueWhenDiskLimited) {
            LogActionMessage(context.id, "Bypassing JobDiskLimited due to pre-cache setting");
            services.ClearFailure(id, data.siteName);
            return true;
        }
        TimedWait(context, data, cDiskLimitedCode, "JobDiskLimited - try again in 10 minutes",
                  services);
        BlockPeerDownload(context, "JobDiskLimited in peer action - set this client as passive");
        return false;
    case DownloadManager::DiskFreeExceeded:
        TimedWait(context, data, cDiskFreeLimitedCode,
                  "JobDiskFreeLimited - try again in 10 minutes", services);
        BlockPeerDownload(context,
                          "JobDiskFreeLimited in peer action - set this client as passive");
        return false;
    case DownloadManager::HashMismatch:
        if (VornhiveDownloadCache::The().IsPeerProcessingAction(id)) {
            VornhiveDownloadCache& peers = VornhiveDownloadCache::The();
            // Another try with the peers needs both the retry option and the peer cache's own wish
            // for one. If either is missing, the action falls back on the relay and its peer files
            // are removed.
            if (context.retryHashMismatch && peers.VornhiveNeedsRetry(id))
                return TimedWait(context, data, cHashMismatchCode,
                                 "JobHashMismatch - try again in 10 minutes", services);
            LogActionMessage(context.id, "JobHashMismatch in peer action - fallback on relay");
            FallBackOnRelay(context, data, services);
            peers.SetActionJobStatus(id, JobGaveUp);
            peers.RemoveAllActionFiles(id);
            return false;
        }
        // With no peers involved the option decides alone: off cancels the job and fails the
        // action, on waits ten minutes with code 236.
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
        // A failure of the peers is kept apart from a failure of the job itself. The first still
        // leaves the relay to try, so the action waits; the second cancels the job and fails the
        // action.
        if (VornhiveDownloadCache::The().VornhiveDownloadFailed(id)) {
            FallBackOnRelay(context, data, services);
            VornhiveDownloadCache::The().RemoveAllActionFiles(id);
            return false;
        }
        LogActionMessage(context.id, "JobFailed - cancel and fail action");
        services.Cancel(id, data.siteName);
        throw DownloadJobFailed();
    default:
        break;
    }
    // Without `available` there is no job to look at, so the action starts if its files are ready
    // and waits if they are not.
    if (!result.available) return result.ready;
    // Done before the second switch, so that the settings are in place when SubmitJob requests a
    // job.
    services.ApplyJobSettings();
    switch (result.status) {
    case DownloadManager::NoJobSlot:
        LogActionMessage(context.id, "Busy - retry in an hour");
        services.AddToPendingList(id, TimeInterval(60 * cMinute), context.itemDownloads,
                                  result.status);
        return WaitForDownloads(context, result.status, data);
    case DownloadManager::NotInitialized:
        LogActionMessage(context.id, "ConfigurationError - failing action");
        throw DownloadConfigurationError();
    case DownloadManager::Available:
        LogActionMessage(context.id, "JobReady - ok to start");
        return true;
    case DownloadManager::Downloading:
        services.DebugMessage(id, "JobInProgress - add to pending list");
        services.AddToPendingList(id, TimeInterval(60 * cMinute), context.itemDownloads,
                                  result.status);
        return WaitForDownloads(context, result.status, data);
    case DownloadManager::ReadyForRequest:
        return SubmitJob(context, data, downloads, services);
    case DownloadManager::WaitingToRetry:
        services.DebugMessage(id, "JobWaitingForRetry - add to pending list eta + 10");
        // The entry lasts ten seconds longer than the wait for the job's retry: with 5 minutes to
        // go it is 310 seconds.
        services.AddToPendingList(id,
                                  TimeInterval(std::int64_t{retryMinutes} * cMinute + 10'000'000),
                                  context.itemDownloads, result.status);
        return WaitForDownloads(context, result.status, data);
    default:
        return WaitForDownloads(context, result.status, data);
    }
}

namespace {

// _ZELClient_Download_FastHashVerify and _ZELClient_Download_RetryHashMismatch.
constexpr BooleanOptionId cPrefetchFastHashOption = 77;
constexpr BooleanOptionId cPrefetchRetryMismatchOption = 46;
constexpr std::uint16_t cPrefetchOfferAccepted = 0x100;

// The item's message is an offer; and one whose offer has been accepted.
bool MessageIsOffer(std::uint32_t index) {
    return ManagerAdviceList()[index].HasFlag(MessageFlag::offer);
}

bool MessageOfferAccepted(std::uint32_t index) {
    const NotationReference notation(ManagerAdviceList()[index]);
    return (notation->GetActionState().m_actionFlags & cPrefetchOfferAccepted) != 0;
}

} // namespace

// Collects what the later steps need in one DistributionContext, lets DistributeAction decide
// whether the action may go on, and passes the check's result to ProcessDownloadPhase. The
// distribution services have to be installed for each call; the download phase services are asked
// for only once the distribution has let the action through. A null `item` is allowed and leaves
// the action without a cached condition or known downloads.
bool ProcessDistributionPeriodAndDownloads(std::uint32_t distributionPeriod, ActionData& data,
                                           NotationReference& notation, const ActionLogID& id,
                                           RelevantActionItem* item, bool prefetch,
                                           bool continueWhenDiskLimited) {
    TestConstraint* const c = item != nullptr ? &item->constraint : nullptr;
    // A wait for room on the relay is looked at afresh: the script is checked again.
    if (c != nullptr && !c->activateWhen &&
        c->lastDownloadStatus == DownloadManager::RelayNoSpace && c->reason != cNoSpaceCode) {
        item->syntaxCheckPending = true;
        ReportManager::The().SetReportPending();
    }
    OptionCache& options = OptionCache::The();
    std::int32_t hashMode = 0;
    // Picks the hash mode, which stays 0 unless a case below applies. An action the user started
    // gets 1 if it is an accepted offer and never gets 2. Any other action gets 2 when the fast
    // hash option is on and the run is neither a prefetch nor a pre-cache run.
    if (item != nullptr && item->userInitiated) {
        if (MessageIsOffer(item->index) && MessageOfferAccepted(item->index)) hashMode = 1;
    } else if (!prefetch && !continueWhenDiskLimited &&
               options.GetValueBoolean(cPrefetchFastHashOption)) {
        hashMode = 2;
        Log::MakeEntry("The CPU usage will be increased because _ZELClient_Download_FastHashVerify "
                       "is enabled");
    }

    DistributionServices& world = DistributionServices::Current();
    DistributionContext context;
    context.periodMinutes = distributionPeriod;
    context.id = id;
    context.now = world.ApparentServerDate();
    context.random = [&world] { return world.Random32(); };
    context.constraint = c;
    context.hasItem = item != nullptr;
    context.itemHasDownloads = item != nullptr && item->hasDownloads;
    context.retryHashMismatch = options.GetValueBoolean(cPrefetchRetryMismatchOption);
    context.hashMode = hashMode;
    context.prefetch = prefetch;
    if (item != nullptr) {
        context.preCachedIds = item->preCachedSubActionIds;
        context.offerAwaitingAcceptance = world.OfferModeV3() && MessageIsOffer(item->index) &&
                                          !MessageOfferAccepted(item->index);
    }
    std::uint32_t retryMinutes = 0;
    // The lambda holds references to this function's locals and writes into `context` itself. The
    // steps therefore take this same object by reference and see the new itemHasDownloads after a
    // check; a copy would go on showing the old value. retryMinutes is filled in the same way, so
    // it is meaningful only after a check.
    context.check = [&] {
        DownloadCheck answer;
        answer.passed = ActionDownloadStatus(id, data, item, answer.ready, answer.available,
                                             answer.status, retryMinutes, hashMode, prefetch);
        // The check may have read the script for the first time.
        context.itemHasDownloads = item != nullptr && item->hasDownloads;
        if (item != nullptr) context.itemDownloads = item->downloads;
        return answer;
    };

    // The steps work on a copy, so that the notation is opened for writing only when there is a
    // change to store.
    ActionState state = notation->GetActionState();
    DownloadCheck result;
    const DistributionOutcome outcome = DistributeAction(context, state, data, result);
    // Has to come before the return for a wait: a start drawn in this call would otherwise be lost
    // with the copy, and the action would draw a new one at each evaluation and never reach it.
    if (state.m_distributionTime != notation->GetActionState().m_distributionTime)
        notation.SetMutable()->GetActionState().m_distributionTime = state.m_distributionTime;
    if (outcome == DistributionOutcome::wait) return false;

    // The recorded size only grows: with 500 on record, a size of 300 changes nothing and 800
    // replaces it.
    if (notation->GetActionState().m_largestDownloadSize < data.actualDownloadSize)
        notation.SetMutable()->GetActionState().m_largestDownloadSize = data.actualDownloadSize;
    return ProcessDownloadPhase(context, result, retryMinutes, continueWhenDiskLimited, data,
                                data.downloadList, DownloadPhaseServices::Current());
}

namespace {

constexpr std::uint8_t cBadOriginCode = 201;
constexpr std::uint8_t cNoSiteCode = 202;
constexpr std::uint8_t cDependencyCode = 8;

// ProcessDownloadPrefetch passes over actions of any other type. The type is looked up at the
// first call and kept for later ones.
bool IsScriptType(const MIMEType& type) {
    static const MIMEType shell(
        MIMEType::Lookup(MIMEMajorType::application, ConstData("x-dravin-windows-shell")));
    return type == shell;
}

// The entries a download check added to the parameter table go when it ends.
class PreDownloadEntries {
public:
    explicit PreDownloadEntries(ActionParameterTable& table) : table_(table) {}
    ~PreDownloadEntries() { table_.RemovePreDownloadEntries(); }
    // A copy would remove the entries at the end of its own life, while the original's scope may
    // still need them.
    PreDownloadEntries(const PreDownloadEntries&) = delete;
    PreDownloadEntries& operator=(const PreDownloadEntries&) = delete;

private:
    ActionParameterTable& table_;
};

// The bytes of [begin, end) of the message's content file.
std::string ReadScriptBytes(MessageFile& file, std::uint64_t begin, std::uint64_t end) {
    // Read takes a 32-bit length, so a longer script is refused instead of being cut short by the
    // cast. `begin` must not lie past `end`, or the unsigned difference would wrap; the caller has
    // tested that.
    if (end - begin > 4294967295u) throw RequiredValueWouldOverflow();
    std::string bytes(static_cast<std::size_t>(end - begin), '\0');
    OpenFileUse use(file);
    MessageFileReadingPath(file).Read(begin, reinterpret_cast<std::uint8_t*>(bytes.data()),
                                      static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

} // namespace

// Finds the content file's entry in its site's file list, decrypts it with the agent's private key
// and keeps the transform on the item, so that the list is read at most once for the item. The
// reference returned points into the item and must not outlive it.
const STDFileTransform& GetAgentTransform(RelevantActionItem& item,
                                          const MessageLocation& location) {
    if (item.agentTransformLoaded) return item.agentTransform;
    // A lookup that failed is not tried again for the item.
    item.agentTransformLoaded = true;
    try {
        // The content file lies in its site's folder, beside the site's file list.
        const FileLocation content = location.File().Location();
        STDFileList list(ClientFilesOnly, nullptr);
        ReadSTDFileList(StoragePath::SiteFileList(content.Parent()), 0, list,
                        GetSiteGatherHooks().transcodeContext);
        const STDFileItem* entry = list.LookupByName(content.Name());
        if (entry == nullptr) throw ActionParameterDecryptionFailure(0);
        const ClientAuthenticationCredentials credentials =
            ClientAuthentication::The().GetClientAuthenticationCredentials();
        // The entry has to be decrypted before its transform is taken on the next line.
        entry->Decrypt(credentials.privateKey.Get());
        item.agentTransform = entry->Transform();
    } catch (...) {
        // Anything thrown above, be it for an unreadable file list or a missing entry, reaches the
        // caller as this one failure.
        throw ActionParameterDecryptionFailure(0);
    }
    return item.agentTransform;
}

// Readies one action's script for the download check; true means that nothing holds the action. An
// action of another type, or one with an empty script, gets true without any check of its
// downloads. Otherwise the site and the origin id are tested, the secure parameters decrypted, and
// the script read and converted, all before ProcessDistributionPeriodAndDownloads is called, which
// works from the fields filled in here. False also covers a missing site, a bad origin id and a
// script that does not convert.
bool ProcessDownloadPrefetch(std::uint32_t index, const MessageLocation& location, ActionData& data,
                             RelevantActionItem* item, Range<std::uint64_t>& body,
                             std::uint32_t distributionPeriod, bool prefetch,
                             bool continueWhenDiskLimited) {
    if (!IsScriptType(data.contentType)) return true;
    const std::uint64_t actionId = location.DravinID();
    // Tested before anything else is done with the site, as its name and its site map entry are
    // read further down. The action also leaves the pending list, since waiting for downloads is
    // no longer what holds it.
    if (data.site == nullptr) {
        PendingList::RemoveFromList(actionId);
        Constrain(data, cNoSiteCode);
        return false;
    }
    // The download phase names the action's job folder by the site's folder name.
    if (data.siteName.empty()) data.siteName = UTF8ToStd(data.site->Name());
    if (!ConstDataToUint64(ConstData(std::string_view(data.contentContext)), data.originId)) {
        PendingList::RemoveFromList(actionId);
        Constrain(data, cBadOriginCode);
        return false;
    }
    ActionParameterTable& parameters = data.parameters;
    // The mark has to be set before anything is added to the table. The guard on the next line
    // then removes what came after it on each way out, exceptions included, so a later check
    // starts from the action's own parameters.
    parameters.MarkPreDownloadEntries();
    const PreDownloadEntries added(parameters);
    if (item != nullptr && parameters.HaveSecureActionParameter())
        parameters.DecryptSecureActionParameters(GetAgentTransform(*item, location));

    // bodyBegin counts from the start of the message's range. With a range of 1000 to 5000 and a
    // bodyBegin of 240, the script is read from 1240 up to but not including 5000, which is 3760
    // bytes.
    const std::uint64_t begin = body.first + data.bodyBegin;
    const std::uint64_t end = body.second;
    if (begin >= end) return true;
    MessageFile& file = location.File();
    std::string script;
    bool converted = false;
    try {
        const std::string bytes = ReadScriptBytes(file, begin, end);
        converted = ClientZqvToUTF8(bytes, script, "ProcessDownloadPrefetch");
    } catch (...) {
        // Made inside the handler, since it is built from the exception being handled. A script
        // too long for ReadScriptBytes comes out as a MessageFileError in the same way as a failed
        // read.
        const MessageFileError error = MessageFileError::FromCurrentException(file);
        Log::MakeEntry("MFE: Turning ... into MessageFileError in ProcessDownloadPrefetch");
        throw error;
    }
    // Bytes that do not convert are a verdict on the action, code 237, and not an error: the
    // action is held and nothing is thrown.
    if (!converted) {
        SetTranscodeConstraint(data, index, item);
        return false;
    }
    data.script = std::move(script);
    // This object and the next are named so that they live until the call below returns; as
    // temporaries they would be gone before the downloads are checked.
    const NewEvaluationContext context(data.site->SiteMapEntry(), index, false);
    const OriginDravinID origin(data.originId);
    NotationReference notation(ManagerAdviceList()[index]);
    return ProcessDistributionPeriodAndDownloads(distributionPeriod, data, notation,
                                                 ComputeActionIdentifier(index), item, prefetch,
                                                 continueWhenDiskLimited);
}

// Walks the group's sub-actions by number and runs ProcessDownloadPrefetch on each relevant one,
// stopping at the first that has to wait. The number it stopped at is kept on the item, so that
// the next call goes on from there. True means that the walk is complete. On the way, each
// sub-action's own state is brought into line with the verdict, and finished downloads are handed
// to the peer cache.
bool ProcessGroupDownloadPrefetch(std::uint32_t groupIndex, std::uint32_t& subIndexOut,
                                  const MessageLocation& leader, RelevantActionItem* item,
                                  ActionData& data, std::uint32_t distributionPeriod, bool prefetch,
                                  bool continueWhenDiskLimited) {
    ContentAdviceList& list = ManagerAdviceList();
    ActionManagerServices& actions = ActionManagerServices::Current();
    // Without an item there is nowhere to keep a resume point: every walk starts at the first.
    std::uint32_t n = item != nullptr ? item->groupPrefetchResumePoint : 0;
    for (; n <= 0xFFFF; ++n) {
        const std::uint32_t i =
            actions.FindSubActionAdviceListIndex(groupIndex, static_cast<std::uint16_t>(n));
        if (i >= list.Count()) break;
        // One past the list index of the sub-action being looked at, so index 7 gives 8. It is set
        // before the relevance test, so a sub-action that is skipped counts too; if none is found,
        // the caller's value stays.
        subIndexOut = i + 1;
        MessageLocation& entry = list[i];
        if (!entry.HasFlag(MessageFlag::relevant)) continue;
        const std::uint64_t subId = entry.DravinID();
        Range<std::uint64_t> script, description;
        std::string title;
        CallParseAction(entry, script, description, subId, item, title);

        ActionData sub;
        ActionFieldReceiver fields(sub, false, true);
        {
            OpenFileUse use(leader.File());
            ReadFile(leader.File().Location(), fields, script.first, script.second);
        }
        // `data` belongs to the caller and serves the whole walk, while `sub` lasts for one round.
        // ProcessDownloadPrefetch works from `data`, so this sub-action's fields have to replace
        // those of the one before.
        data.contentContext = sub.contentContext;
        data.siteContext = sub.siteContext;
        data.bodyBegin = sub.bodyBegin;
        data.bodyEnd = sub.bodyEnd;
        data.contentType = sub.contentType;
        data.parameters = sub.parameters;
        data.site = data.siteContext.empty() ? nullptr
                                             : Site::FindSite(URL(StdToUTF8Ref(data.siteContext)));
        data.siteName = data.site != nullptr ? UTF8ToStd(data.site->Name()) : std::string();
        // Without this reset, the code 8 set for a finished sub-action would be carried over to
        // the next one and could be written to its state.
        data.constrained = false;
        data.constraintCode = 0;
        // Taken before the prefetch, to be compared with its verdict afterwards. The block ends
        // the reference early, because ProcessDownloadPrefetch makes its own for the same entry.
        std::uint16_t subFlags = 0;
        std::uint8_t subCode = 0;
        {
            const NotationReference notation(entry);
            subFlags = notation->GetActionState().m_actionFlags;
            subCode = notation->GetActionState().m_statusCode;
        }

        const bool result = ProcessDownloadPrefetch(
            i, entry, data, item, script, distributionPeriod, prefetch, continueWhenDiskLimited);
        if (result) {
            // A sub-action that came through is still recorded as constrained, now with code 8,
            // because fetching its files does not start it.
            Constrain(data, cDependencyCode);
            if (continueWhenDiskLimited && item != nullptr &&
                (item->hasDownloads || item->blockMark)) {
                std::list<std::uint64_t>& ids = item->preCachedSubActionIds;
                // An id is kept once, however often the walk passes its sub-action. The list goes
                // along with later job requests as the context's preCachedIds.
                if (std::find(ids.begin(), ids.end(), subId) == ids.end()) ids.push_back(subId);
            }
            if (data.site != nullptr) {
                ClientDownloadManager::The().AddListToVornhiveCache(
                    data.siteName, subId, data.downloadList,
                    prefetch ? ClientDownloadManager::CopySource
                             : ClientDownloadManager::MoveSource);
                if (continueWhenDiskLimited) LogRemovedFiles(groupIndex, data.siteName);
            }
        }
        const bool subConstrained = (subFlags & ActionState::constrained) != 0;
        // The state is written only on a change: a sub-action that waited with 209 and still does
        // is left alone, while one that goes from 209 to 8 is updated.
        if (data.constrained != subConstrained || data.constraintCode != subCode) {
            NotationReference notation(entry);
            ActionState& state = notation.SetMutable()->GetActionState();
            if (data.constrained)
                state.m_actionFlags |= ActionState::constrained;
            else
                state.m_actionFlags &= static_cast<std::uint16_t>(~ActionState::constrained);
            state.m_statusCode = data.constraintCode;
        }
        if (!result) {
            // If sub-action 3 has to wait, the next call starts at 3 and does not go through 0 to
            // 2 again.
            if (item != nullptr) item->groupPrefetchResumePoint = static_cast<std::uint16_t>(n);
            return false;
        }
    }
    // A walk that began at the first sub-action and met no wait is complete. Without an item, or
    // in a pre-cache run, reaching the end is enough.
    if (continueWhenDiskLimited || item == nullptr || item->groupPrefetchResumePoint == 0)
        return true;
    // This walk began part of the way through, so the point goes back to 0 and the answer is
    // false. After a wait at sub-action 3, for example, the call that gets from 3 to the end still
    // answers false, and the next one goes through the whole group from 0 before it can answer
    // true.
    item->groupPrefetchResumePoint = 0;
    return false;
}

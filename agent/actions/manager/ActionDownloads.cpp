// The action manager's side of action downloads: the download list read from an action's script,
// the download status of an action, an action that waits for its downloads joining the
// download-pending list once, and a hash mismatch logged and retried as the settings say.
#include "agent/actions/manager/ActionDownloads.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/context/UnknownCommandBehavior.h"
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/ActionFileParsing.h"
#include "agent/actions/manager/ActionInspectorData.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/prefetch/ClientMirrorDownloadActionParser.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/control/log/EMsg.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/reports/ReportManager.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/Notation.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/mime/MIMEType.h"
#include "foundation/text/versions/WinVersion.h"

#include <stdexcept>
#include <string>

namespace {

// _ZELClient_Download_RetryHashMismatch.
constexpr BooleanOptionId cRetryHashMismatchOption = 46;
// _ZELClient_Download_SizeLimitMB, and its default, which sets no limit.
constexpr NumericOptionId cSizeLimitMBOption = 56;
constexpr std::uint32_t cNoSizeLimit = 4294967295u;

constexpr std::uint8_t cDownloadsBlockedCode = 209;
constexpr std::uint8_t cSignatureFailedCode = 222;

// The folder of the action's downloads: "__Download/{site}/{id}" of the global folder.
FileLocation ActionDownloadFolder(std::string_view siteName, std::uint64_t actionId) {
    return StoragePath::GetGlobalLocation()
        .Child(cRESERVED_DIRECTORY_DOWNLOAD)
        .Child(StdToUTF8Ref(siteName))
        .Child(StdToUTF8Ref(std::to_string(actionId)));
}

bool IsActionScript(const MIMEType& type) {
    static const MIMEType shell(
        MIMEType::Lookup(MIMEMajorType::application, ConstData("x-dravin-windows-shell")));
    return type == shell;
}

// The action's downloads cannot be fetched at all (no download path, or dynamic downloads the
// server does not take): the item waits until that changes.
bool BlockDownloads(ActionData& data, RelevantActionItem& item) {
    item.awaitingRegistration = true;
    data.constrained = true;
    data.constraintCode = cDownloadsBlockedCode;
    return true;
}

// The signature of the action's content file, checked once for the item's life. A failure is
// reported and recorded in the action's state.
bool CheckSignatureForDownloads(const ActionLogID& id, RelevantActionItem& item) {
    if (item.signatureVerified) return true;
    ActionDownloadServices& services = ActionDownloadServices::Current();
    NotationReference notation(ManagerAdviceList()[item.index]);
    bool verified = false;
    try {
        verified = services.VerifyActionSignature(item.index);
    } catch (...) {
        // The crypto layer's error is a failed check like any other.
        verified = false;
    }
    if (!verified) {
        ReportManager::The().SetReportPending();
        MarkActionAnalysisForEvaluation(item.index, id.actionId);
        LogActionMessage(id, "action failed signature verification for Downloads");
        ActionState& state = notation.SetMutable()->GetActionState();
        state.m_actionFlags |= ActionState::constrained;
        state.m_statusCode = cSignatureFailedCode;
        state.m_activeLineNumber = 0;
        return false;
    }
    LogActionMessage(id, "Action signature verified for Downloads");
    item.signatureVerified = true;
    return true;
}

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

void BuildDownloadListFromAction(DownloadList& list, std::string_view script,
                                 ActionParameterTable* parameters, const Site* site,
                                 std::uint64_t actionId, bool& hasDownloads, bool& parsed,
                                 std::int32_t hashMode) {
    if (parameters == nullptr || site == nullptr || site->Name().IsEmpty()) return;
    const std::string siteName = UTF8ToStd(site->Name());
    const FileLocation folder = ActionDownloadFolder(siteName, actionId);
    ActionManager& manager = ActionManager::The();
    ActionDownloadServices& services = ActionDownloadServices::Current();
    // The context holds the parameters only while the script is read: the table goes with the
    // caller's action data, and relevance evaluated later must not reach it.
    const ActionDownloadServices::ContextSlots previous =
        services.PrimeEvaluationContext(parameters, manager.GetActionSite());
    struct Restore {
        ActionDownloadServices& services;
        ActionDownloadServices::ContextSlots slots;
        ~Restore() { services.PrimeEvaluationContext(slots.parameters, slots.site); }
    } restore{services, previous};
    ClientMirrorDownloadActionParser parser;
    parser.parameterTable = parameters;
    parser.evaluationContext = manager.GetEvalContext();
    parser.downloadFolder = folder;
    parser.namedFolder = folder.Child(U8("named"));
    WinVersion version;
    // The flag tells of this script alone.
    hasDownloads = false;
    parsed = parser.BuildMirrorDownloadList(script, list, version, hasDownloads, actionId, false,
                                            UnknownCommandBehavior::ThrowOnUnknownCommands(),
                                            hashMode, false, siteName);
}

bool ActionDownloadStatus(const ActionLogID& id, ActionData& data, RelevantActionItem* item,
                          bool& ready, bool& available, DownloadManager::Status& status,
                          std::uint32_t& retryMinutes, std::int32_t hashMode,
                          [[maybe_unused]] bool preCacheStage) {
    // The job's status is the same in the pre-cache stage and in the normal one.
    ready = false;
    available = false;
    status = DownloadManager::ReadyForRequest;
    if (item == nullptr || data.site == nullptr || !IsActionScript(data.contentType) ||
        (!item->syntaxCheckPending && !item->hasDownloads)) {
        ready = true;
        return true;
    }
    if (!item->syntaxCheckPending && PendingList::InList(id.actionId)) return true;
    if (item->syntaxCheckPending) {
        item->syntaxCheckPending = false;
        SyntaxCheckAction(data.script, data.siteContext, item->hasDownloads, item->blockMark);
    }
    if (!item->hasDownloads && !item->blockMark) {
        ready = true;
        return true;
    }
    if (!CheckSignatureForDownloads(id, *item)) return false;

    bool parsed = false;
    try {
        BuildDownloadListFromAction(data.downloadList, data.script, &data.parameters, data.site,
                                    id.actionId, item->hasDownloads, parsed, hashMode);
    } catch (const DownloadHashMismatchErrorInfo& thrown) {
        // Reading the script checks a finished job's files: a bad file is a failed download
        // like one the status check finds, not a fault of the script. The job starts afresh.
        StoragePath::DeleteIfEqualToOrBelowDataLocation(
            ActionDownloadFolder(UTF8ToStd(data.site->Name()), id.actionId));
        status = DownloadManager::HashMismatch;
        return HandleHashMismatch(thrown, id);
    }
    if (!item->hasDownloads) {
        ready = true;
        return true;
    }
    OptionsManager& options = OptionsManager::The();
    if (options.MirrorDownloadUrl().IsEmpty()) return BlockDownloads(data, *item);

    ActionDownloadServices& services = ActionDownloadServices::Current();
    ClientDownloadManager& downloads = ClientDownloadManager::The();
    const std::uint32_t limitMB = OptionCache::The().GetValueNumeric(cSizeLimitMBOption);
    if (parsed && limitMB != cNoSizeLimit && !services.IsPreferredRelay()) {
        const std::uint64_t size =
            downloads.GetActualDownloadSize(data.downloadList, data.actualDownloadSize);
        if (size > std::uint64_t{limitMB} * 1'048'576) {
            data.actualDownloadSize = size;
            status = DownloadManager::SizeLimitExceeded;
            return true;
        }
    }

    const std::string siteName = UTF8ToStd(data.site->Name());
    DownloadHashMismatchErrorInfo mismatch;
    try {
        std::uint32_t countBeforeRecovery = 0;
        // A ping or a forced retry lets a job that waits for its retry time be asked at once.
        status = downloads.ClientDownloadStatus(
            id.actionId, siteName, data.downloadList, retryMinutes, mismatch,
            ActionManager::The().NonTimerTriggered(), hashMode, countBeforeRecovery);
        data.downloadConfiguration.downloadDirectEnabled = options.GetDownloadDirect();
        data.downloadConfiguration.directDomainList = options.GetDownloadDirectDomainlist();
        data.downloadConfiguration.recoveryLimit = countBeforeRecovery;
        switch (status) {
        case DownloadManager::Failed:
            return false;
        case DownloadManager::Downloading:
        case DownloadManager::WaitingToRetry:
            return true;
        case DownloadManager::HashMismatch:
            return HandleHashMismatch(mismatch, id);
        default:
            break;
        }
        if (!parsed) {
            ready = true;
            return true;
        }
        const FileLocation folder = ActionDownloadFolder(siteName, id.actionId);
        const FileLocation named = folder.Child(U8("named"));
        // Payloads later run as root: every level is private.
        ForcePrivateDirectoryExistence(folder.Parent());
        ForcePrivateDirectoryExistence(folder);
        ForcePrivateDirectoryExistence(named);
        downloads.BuildNeedToDownloadFiles(folder, named, data.downloadList, item->downloads,
                                           hashMode);
        const std::uint64_t size =
            downloads.GetActualDownloadSize(data.downloadList, data.actualDownloadSize);
        if (item->downloads.empty()) {
            ready = data.downloadList.complete;
            return true;
        }
        if (data.downloadList.HasDynamicDownload() && !services.DynamicDownloadsCompatible())
            return BlockDownloads(data, *item);
        if (services.DownloadsAvailable(id.actionId, data.downloadConfiguration, item->downloads)) {
            data.actualDownloadSize = size;
            available = true;
        } else if (PendingList::GetStatus(id.actionId) == DownloadManager::RelayNoSpace) {
            status = DownloadManager::RelayNoSpace;
        }
        return true;
    } catch (const DownloadHashMismatchErrorInfo& thrown) {
        status = DownloadManager::HashMismatch;
        return HandleHashMismatch(thrown, id);
    }
}

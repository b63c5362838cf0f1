#include "agent/control/gather/GatherManager.h"

#include "agent/control/gather/GatherSchedule.h"
#include "agent/control/log/LogMessage.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteMap.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/DigestReceiver.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/gather/Gather.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/io/filestreams/CloseOnExecStreams.h"
#include "foundation/text/checksums/ChecksumReceiver.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/versions/ManyVersionText.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

namespace {

constexpr std::int64_t cGatherSecond = 1000000;
constexpr std::size_t cEpochBlock = 4096;
constexpr std::uint32_t cRestartEvaluationFlag = 1;
constexpr std::uint32_t cClearCommandedVersionFailures = 4;

bool IsMasterActionType(const Site& site) {
    return site.m_siteType.IsActionSite() && !site.m_siteType.IsOperatorSite() &&
           !site.m_siteType.IsMailboxSite();
}

// The sites in the order automatic gathers visit them: the master action site and the mailbox
// site first (the one listed later in front), then the others in list order.
std::vector<Site*> ActionFirstSiteOrder() {
    std::vector<Site*> order;
    std::vector<Site*> rest;
    for (Site* site = Site::m_list; site; site = site->Next()) {
        if (IsMasterActionType(*site) || site->m_siteType.IsMailboxSite())
            order.insert(order.begin(), site);
        else
            rest.push_back(site);
    }
    order.insert(order.end(), rest.begin(), rest.end());
    return order;
}

std::string GatherText(const UStringRef<UTF8>& text) {
    return UTF8ToStd(text);
}

std::string SiteVersionText(const Site& site) {
    const auto many = WithoutTrailingZeroes(site.m_currentManyVersion);
    std::string text(std::string(ManyVersionToText(many).CString()));
    if (text.empty()) text = std::to_string(site.m_currentVersion);
    return text;
}

SiteScheduleView ScheduleOf(const Site& site, const Site& master) {
    SiteScheduleView view;
    const Site& rules = site.m_siteType.IsActionSite() ? master : site;
    view.scheduleOption = rules.m_scheduleOption;
    view.userRepeat = rules.m_userRepeat;
    view.publisherRepeat = rules.m_publisherRepeat;
    view.actionSite = site.m_siteType.IsActionSite();
    view.lastGatherBase = site.m_statistics.lastScheduled;
    view.intervalMultiplier = site.m_statistics.skipGatheringCount;
    view.notBefore = site.m_gatherDueTime;
    view.nonTimerRetry = site.m_nonTimerRetry;
    return view;
}

// The masthead a site is gathered and checked under: its own for the master action site and
// ordinary content sites, the master action site's for operator, custom and mailbox sites; none
// for those without a master action site. A site keeps its masthead in its data folder: the site
// folder holds the content files, where a synchronisation removes what its list does not name.
std::optional<FileLocation> GatherMastheadOf(const Site& site, const Site* master) {
    const bool ownMasthead = IsMasterActionType(site) ||
                             (!site.m_siteType.IsActionSite() && !site.m_siteType.IsCustomSite());
    if (ownMasthead) return StoragePath::SiteMastheadLocation(site.m_dataFolder);
    if (!master) return std::nullopt;
    return StoragePath::SiteMastheadLocation(master->m_dataFolder);
}

bool CommandVersionEqual(const Site& site, std::uint32_t version, bool multiPartVersion) {
    if (multiPartVersion) return version == CRC(WithoutTrailingZeroes(site.m_currentManyVersion));
    return version == site.m_currentVersion;
}

} // namespace

TransportStatus SynchronizeSite(GatherManager& manager, GatherServices& services, Site& site,
                                const FileLocation& masthead, const URL& gatherUrl,
                                AuthenticationHandler& auth) {
    const HashAlgorithms algorithms = AllowableHashAlgorithms::The().GetSignatureAlgorithms();
    Gather gather(AdviceList::TheAdviceList(), site, algorithms);
    const GatherConflictCheck check = [&manager](const STDFileList& list, Site& s, bool& flag) {
        return manager.CheckForActionConflict(list, s, flag);
    };
    GatherRemovedCallback removed;
    if (site.m_siteType.IsActionSite())
        removed = [&services](std::uint64_t id, Site& owner) {
            services.NotifyDeletionAction(id, owner);
        };
    return gather.SyncSite(check, U8("Tarnel ZELClient"), removed, masthead, URLPath(gatherUrl),
                           services.BrokenUrls(), auth);
}

GatherManager& GatherManager::The() {
    static GatherManager manager;
    return manager;
}

GatherManager::GatherManager(GatherServices* services) : services(services) {}

void GatherManager::SetServices(GatherServices* newServices) {
    services = newServices;
}

bool GatherManager::HasServices() const {
    return services != nullptr;
}

GatherServices& GatherManager::Services() const {
    if (services == nullptr) throw MissingGatherServices();
    return *services;
}

bool GatherManager::TimeToCheckForAutomaticGather(bool force, Instant now, bool ignoreInterval) {
    GatherGateInputs inputs;
    inputs.force = force;
    inputs.ignoreInterval = ignoreInterval;
    inputs.now = now;
    inputs.lastGatherCheck = m_lastGatherCheck;
    if (!force) {
        inputs.manualOnly = Services().GatherManualOnly();
        inputs.onlyDuringUserPeriod = Services().GatherOnlyDuringUserPeriod();
        if (inputs.onlyDuringUserPeriod) {
            inputs.secondsOfDay = Services().SecondsOfDay(now);
            inputs.userPeriodStart = Services().GatherUserPeriodStart();
            inputs.userPeriodEnd = Services().GatherUserPeriodEnd();
        }
    }
    if (!GatherTimeAllows(inputs)) return false;
    if (Services().QuarantinePending()) {
        Services().AgentLog("Postponing gather while quarantine mode is toggled.");
        m_lastGatherCheck = now;
        return false;
    }
    if (Services().ClientResetPending()) {
        Services().AgentLog("Skipping gather while client is resetting.");
        return false;
    }
    return true;
}

bool GatherManager::AutomaticGather(bool force, AuthenticationHandler& auth) {
    const Instant now = Services().Now();
    if (!TimeToCheckForAutomaticGather(force, now, m_gatherRequested)) return false;
    Services().UseClientCredentials(auth);
    m_gatherRequested = false;
    m_lastGatherCheck = now;
    try {
        const bool deleted = GatherSites(force, auth);
        Services().RestoreCredentials(auth);
        return deleted;
    } catch (...) {
        Services().RestoreCredentials(auth);
        throw;
    }
}

bool GatherManager::GatherSites(bool force, AuthenticationHandler& auth) {
    for (Site* site : ActionFirstSiteOrder()) {
        if (Services().StopRequested()) return false;
        Services().Balance();
        // Nothing is gathered into a folder that vanished: the site is erased first.
        if (site->NoticeVanishedFolder()) continue;
        if (site->m_siteType.IsMailboxSite() && !Services().MailboxCompatible()) continue;
        Site* master = Services().MasterActionSite();
        if (site->m_siteType.IsActionSite() && !master) continue;
        if (!Services().AnyActionSiteIsOriginSite() && Services().IsActionOriginSite(*site))
            continue;
        if (!GatherMastheadOf(*site, master)) continue;
        const std::optional<bool> outcome = GatherOneSite(*site, master, force, auth);
        if (outcome) return *outcome;
    }
    FinishRun();
    return false;
}

std::optional<bool> GatherManager::GatherOneSite(Site& site, Site* master, bool force,
                                                 AuthenticationHandler& auth) {
    const Instant now = Services().Now();
    if (site.m_statistics.lastScheduled > now) site.FixInvalidGatherDates(Services().ComputerId());
    SiteScheduleView view = ScheduleOf(site, master ? *master : site);
    if (HeldByNotBefore(view, now)) {
        site.m_gatherDueTime = PulledBackNotBefore(site.m_gatherDueTime, now);
        return std::nullopt;
    }
    const std::optional<std::uint32_t> interval = GatherInterval(view, force);
    if (!interval || !GatherDue(view, *interval, now)) return std::nullopt;
    if (Services().AccelerateForUI()) {
        if (Services().SkipForChildUI()) return false;
    } else {
        Services().ResetSkipForChildUI();
    }

    const bool wasBusy = Services().SetBusy();
    const auto clearBusy = [&] {
        if (!wasBusy) Services().ClearBusy();
    };
    Services().SaveChangedSites();
    const Instant newBase = NewGatherBase(view.lastGatherBase, *interval, now);
    URL gatherUrl;
    Services().BuildGatherUrl(site.m_siteType.IsActionSite(), site.m_siteLocator, gatherUrl);
    const FileLocation masthead = *GatherMastheadOf(site, master);
    Services().Balance();
    const TransportStatus status = [&] {
        try {
            return Services().SyncSite(site, masthead, gatherUrl, auth);
        } catch (...) {
            clearBusy();
            throw;
        }
    }();
    Services().Balance();
    LogSiteSynchronization(site, status, gatherUrl, auth);

    if (status.Code() == TransportStatus::StatusSiteDataCorrupted) {
        if (&site == Services().MasterActionSite()) Services().ForgetMasterActionSite();
        Services().DebugMessage("Fatal error gathering from site, site deleted.");
        Services().DeleteSite(site);
        Services().SetFullReportNeeded(true);
        clearBusy();
        return true;
    }
    if (status.Code() == TransportStatus::StatusClientResetting) {
        clearBusy();
        return false;
    }
    Services().Balance();
    if (site.m_statistics.lastStatus) {
        site.m_changed = true;
        site.m_statistics.lastScheduled = newBase;
        site.m_statistics.skipGatheringCount = 0;
        site.m_nonTimerRetry = false;
    } else if (site.m_nonTimerRetry) {
        site.m_nonTimerRetry = false;
    } else {
        const std::uint32_t failures = site.m_statistics.failuresCount;
        site.m_gatherDueTime =
            Instant(now.Microseconds() + FailureDelaySeconds(failures) * cGatherSecond);
        if (failures == cClearCommandedVersionFailures) {
            site.m_requestedVersion = 0;
            site.m_requestedByManyVersion = false;
        }
        site.SetStatusText();
    }
    Services().Balance();
    try {
        if (const SiteMap* entry = SiteMapHolder::SearchForSiteName(site.Name()))
            site.Save(entry->position, Services().ComputerId());
    } catch (...) {
        Services().DebugMessage("Failed saving site after gather, setup for full report.");
        Services().SetFullReportNeeded(true);
    }
    clearBusy();
    return std::nullopt;
}

void GatherManager::FinishRun() {
    std::uint32_t flags = 0;
    for (Site* site = Site::m_list; site; site = site->Next()) {
        if (site->m_statistics.lastStatus && site->m_afterGatherActions != 0) {
            flags |= site->m_afterGatherActions;
            site->SetActionAfterGather(0);
        }
    }
    if (flags & cRestartEvaluationFlag) Services().RestartEvaluation();
    m_lastGatherCheck = Services().Now();
}

void GatherManager::GatherAction(AuthenticationHandler& auth) {
    if (Site* master = Services().MasterActionSite()) master->MarkForAutomaticGather();
    AutomaticGather(true, auth);
}

void GatherManager::GatherOpSites(AuthenticationHandler& auth) {
    for (Site* site = Site::m_list; site; site = site->Next())
        if (site->m_siteType.IsOperatorSite()) site->MarkForAutomaticGather();
    AutomaticGather(true, auth);
}

bool GatherManager::GatherSite(Site& site, AuthenticationHandler& auth) {
    site.MarkForAutomaticGather();
    return AutomaticGather(true, auth);
}

void GatherManager::GatherAll(AuthenticationHandler& auth) {
    for (Site* site = Site::m_list; site; site = site->Next())
        site->MarkForAutomaticGather();
    AutomaticGather(true, auth);
}

void GatherManager::MarkMailboxToGather() {
    if (Site* mailbox = Site::FindMailboxSite()) mailbox->MarkForAutomaticGather();
}

void GatherManager::TriggerNonTimerRetry() {
    m_gatherRequested = true;
    for (Site* site = Site::m_list; site; site = site->Next())
        site->m_nonTimerRetry = true;
}

bool GatherManager::CheckSiteRelevanceChanges(AuthenticationHandler& /*auth*/) {
    const HashAlgorithms algorithms = AllowableHashAlgorithms::The().GetSignatureAlgorithms();
    Site* master = Services().MasterActionSite();
    bool marked = false;
    for (Site* site : ActionFirstSiteOrder()) {
        const std::optional<FileLocation> masthead = GatherMastheadOf(*site, master);
        if (!masthead) continue;
        Gather gather(AdviceList::TheAdviceList(), *site, algorithms);
        if (gather.CheckChangedSiteRelevance(*masthead)) {
            site->MarkForAutomaticGather();
            marked = true;
        }
    }
    return marked;
}

std::uint32_t SiteUrlChecksum(std::string_view url) {
    ChecksumReceiver receiver;
    receiver.Receive(ConstData(url));
    return receiver.Checksum();
}

bool GatherManager::WouldGatherMatchingSites(bool& upToDate, std::string& siteName,
                                             std::string& versionText, std::uint32_t version,
                                             bool multiPartVersion, std::uint32_t siteChecksum) {
    upToDate = false;
    for (Site* site = Site::m_list; site; site = site->Next()) {
        if (SiteUrlChecksum(GatherText(site->m_siteLocator.UText())) != siteChecksum) continue;
        siteName = GatherText(site->Name());
        versionText = SiteVersionText(*site);
        if (CommandVersionEqual(*site, version, multiPartVersion)) {
            upToDate = true;
            return false;
        }
        return true;
    }
    return false;
}

bool GatherManager::GatherMatchingSites(bool& actionSiteMarked, bool& otherSiteMarked,
                                        bool& upToDate, std::uint32_t version,
                                        bool multiPartVersion, std::uint32_t siteChecksum,
                                        AuthenticationHandler& auth) {
    actionSiteMarked = otherSiteMarked = upToDate = false;
    for (Site* site = Site::m_list; site; site = site->Next()) {
        if (SiteUrlChecksum(GatherText(site->m_siteLocator.UText())) != siteChecksum) continue;
        if (CommandVersionEqual(*site, version, multiPartVersion)) {
            upToDate = true;
            continue;
        }
        site->m_requestedVersion = version;
        site->m_requestedByManyVersion = multiPartVersion;
        site->MarkForAutomaticGather();
        (site->m_siteType.IsActionSite() ? actionSiteMarked : otherSiteMarked) = true;
    }
    const bool marked = actionSiteMarked || otherSiteMarked;
    if (marked) AutomaticGather(true, auth);
    return marked;
}

void GatherManager::CreateMailbox() {
    if (!Services().MailboxCompatible() || Site::FindMailboxSite()) return;
    if (Services().AddMailboxSiteFromMasthead()) {
        Services().AgentLog("Created mailboxsite and marking to gather");
        Services().RequestMailboxGather();
    } else {
        Services().AgentLog("Error creating mailboxsite");
    }
}

TransportStatus GatherManager::CheckForActionConflict(const STDFileList& newList, Site& site,
                                                      bool& newActionSiteVersion) {
    newActionSiteVersion = false;
    if (!site.m_siteType.IsActionSite()) return TransportStatus::Success();
    if (&site == Services().MasterActionSite() && ResetActionSiteIfNeedBe(site))
        return TransportStatus(TransportStatus::StatusClientResetting);
    if (!SameVersions(newList.Version(), newList.SourceVersions(), site.m_currentVersion,
                      WithoutTrailingZeroes(site.m_currentManyVersion))) {
        Services().NewActionSiteVersion(
            newList.Version(), std::string(ManyVersionToText(newList.SourceVersions()).CString()));
        if (Services().ForceNotActionsiteEvaluation())
            Services().DebugMessage(
                "New Actionsite version received but _ZELClient_Comm_ForceNotActionsiteEvaluation "
                "is true, so keep evaluating custom and external sites");
        else
            newActionSiteVersion = true;
    }
    if (const std::optional<TransportStatus> held = RunningActionConflict(newList, site))
        return *held;
    Services().SetScanForHighPriorityActions();
    return TransportStatus::Success();
}

std::optional<TransportStatus> GatherManager::RunningActionConflict(const STDFileList& newList,
                                                                    Site& site) {
    std::uint32_t index = 0;
    if (!Services().GetActionOfInterestIndex(index)) return std::nullopt;
    AdviceList& advice = AdviceList::TheAdviceList();
    if (index >= advice.Count()) return std::nullopt;
    MessageLocation& entry = advice[index];
    MessageFile& file = entry.File();
    if (&file.Owner() != &site) return std::nullopt;
    const FileName name = file.Location().Name();
    if (!Gather::STDFileListFindFileNameInList(newList, name)) {
        Services().StopActiveAction(false);
        return std::nullopt;
    }
    const FileLocation staged = StoragePath::StageLocation(site.m_gatherFolder, name);
    if (!Gather::STDFileListFindFileLocationOnStage(newList, site, staged)) return std::nullopt;
    CloseOnExecInputFile in(GatherText(staged.GetDisplayPath().Ref()));
    if (!in) {
        if (Services().IsActionOriginSite(site)) {
            Services().GatherAfterAction();
            return TransportStatus(TransportStatus::StatusActionPreventsGather);
        }
        Services().SetScanForHighPriorityActions();
        return TransportStatus::Success();
    }
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    ActionExistsReceiver receiver(entry.DravinID());
    ConstDataReader reader{ConstData(std::string_view(content))};
    ReadDigest(reader, receiver);
    if (receiver.Found()) {
        Services().GatherAfterAction();
        return TransportStatus(TransportStatus::StatusActionPreventsGather);
    }
    Services().StopActiveAction(false);
    return std::nullopt;
}

std::string EpochFirstLine(std::string_view text) {
    text = text.substr(0, std::min(text.size(), cEpochBlock));
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n') return std::string(text.substr(0, at));
        if (text[at] == '\r') return std::string(text.substr(0, at + 1));
    }
    return std::string(text);
}

bool GatherManager::ResetActionSiteIfNeedBe(const Site& site) {
    return ResetIfEpochChanged(site.m_gatherFolder);
}

bool GatherManager::ResetIfEpochChanged(const FileLocation& gatherFolder) {
    const FileLocation epochFile = gatherFolder.Child(U8("ActionSiteEpoch.txt"));
    std::string block;
    {
        CloseOnExecInputFile in(GatherText(epochFile.GetDisplayPath().Ref()));
        // Without the file nothing was staged of it: the epoch is not known, not changed.
        if (!in) {
            Services().PurgeRevisedQuestionResults();
            return false;
        }
        block.resize(cEpochBlock);
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        block.resize(static_cast<std::size_t>(in.gcount()));
    }
    const std::string epoch = EpochFirstLine(block);
    const std::optional<std::string> stored = Services().ReadStoredEpoch();
    const bool changed = stored && !Ascii::EqualIgnoringCase(ConstData(*stored), ConstData(epoch));
    if (changed || !stored) Services().StoreEpoch(epoch);
    if (changed) {
        Services().AgentLog("Action site epoch changed, starting client reset");
        Services().SoftClientReset();
    }
    Services().PurgeRevisedQuestionResults();
    return changed;
}

std::string LoggableLocator(std::string_view decoded) {
    static const ByteSet ascii = ByteSet::Range(0x00, 0x7F);
    return PercentEncode(ConstData(decoded), ascii);
}

void GatherManager::LogSiteSynchronization(Site& site, const TransportStatus& status,
                                           const URL& gatherUrl,
                                           const AuthenticationHandler& auth) {
    LogSynchronization(GatherText(site.Name()), SiteVersionText(site),
                       GatherText(site.SiteLocatorDecoded()), status, gatherUrl,
                       Services().SecureTransfers(auth));
}

void GatherManager::LogSynchronization(const std::string& name, const std::string& version,
                                       const std::string& decodedLocator,
                                       const TransportStatus& status, const URL& gatherUrl,
                                       bool secure) {
    if (status.GetSuccess()) {
        const std::string head =
            "Successful Synchronization with site '" + name + "' (version " + version + ") - '";
        Services().AgentLog(
            head + LogMessage::SubstituteUrlPrefix(LoggableLocator(decodedLocator), secure) + "'");
        const URLPath used = status.TransformedUrl();
        const std::string usedText =
            used.IsEmpty() ? GatherText(gatherUrl.UText()) : GatherText(used.UText());
        Services().DebugMessage("SiteSynchronization: " + name + ": " + head + usedText + "'");
        Services().DisturbEvaluationCycle();
        return;
    }
    std::string failure =
        "FAILED to Synchronize - " + GatherText(status.TransportStatusCodeAsText().Ref());
    if (!status.TransportStatusHelperText().IsEmpty())
        failure += " - " + GatherText(status.TransportStatusHelperText());
    if (!status.TransformedUrl().IsEmpty())
        failure += " - gather url - " + GatherText(status.TransformedUrl().UText());
    Services().AgentLog(failure);
    Services().DebugMessage("SiteSynchronization: " + name + ": " + failure);
}

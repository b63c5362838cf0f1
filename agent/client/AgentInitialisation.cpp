// The agent's initialisation between the early start-up checks and the first registration, and
// its undoing before the process stops.
#include "agent/client/AgentInitialisation.h"

#include "agent/client/ClientMessages.h"
#include "agent/client/InitialisationServices.h"
#include "agent/client/MastheadCopies.h"
#include "agent/client/SitesFromMasthead.h"
#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/envelopes/signed/SignedMessage.h"
#include "agent/inspectors/sites/AllowedSite.h"
#include "agent/main/commands/CommandMessages.h"
#include "agent/settings/configfiles/ConfigObfuscator.h"
#include "agent/settings/process/MemoryFullError.h"
#include "agent/sites/GatherURLs.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/filelist/ReadSTDFileList.h"
#include "agent/sites/masthead/Masthead.h"
#include "agent/webserver/tls/TLSCipherList.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/json/JSONErrors.h"
#include "foundation/formats/json/JSONValue.h"
#include "foundation/formats/json/ParseJSONToTree.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/filestreams/CloseOnExecStreams.h"
#include "foundation/io/fileutil/SameFileContent.h"
#include "foundation/text/versions/WinVersion.h"

#include <algorithm>
#include <clocale>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr char cClientVersion[] = "10.0.16.61";
constexpr std::uint32_t cStartupSleepSecondsOption = 23;
constexpr std::uint32_t cDebugFailedDownloadsOption = 45;

InitialisationServices& Services() {
    return InitialisationServices::Current();
}

bool ExistsAt(const FileLocation& location) {
    UnixPlatform::UnixFileInfo info;
    info.Set(location);
    return info.Exists();
}

std::string PathText(const FileLocation& location) {
    return UTF8ToStd(location.GetDisplayPath().Ref());
}

// Whether the file exists and every byte of it is 0.
bool FilledWithZeros(const FileLocation& file) {
    const auto path = file.LibPath();
    CloseOnExecInputFile in(reinterpret_cast<const char*>(path.begin()));
    if (!in) return false;
    char buffer[4096];
    while (in) {
        in.read(buffer, sizeof buffer);
        const std::streamsize read = in.gcount();
        for (std::streamsize i = 0; i < read; ++i) {
            if (buffer[i] != 0) return false;
        }
    }
    return !in.bad();
}

// Reads the revocation file; a failure is only counted and logged.
void LoadClientRevocations() {
    const FileLocation file = OptionsManager::The().GetRevocationLocation();
    try {
        Services().LoadRevocations(file);
    } catch (const FileIOError& error) {
        RevocationLogIncrementCounter("Revocation_Read_FileIOError", error.what());
    } catch (const OpenSSLError& error) {
        RevocationLogIncrementCounter("Revocation_Read_OpenSSLError", error.what());
        if (FilledWithZeros(file))
            RevocationLogIncrementCounter("Revocation_Read_ZerosError",
                                          "Revocation file filled with zeros");
    } catch (const DebuggableException& error) {
        RevocationLogIncrementCounter("Revocation_Read_OtherError", error.what());
    } catch (...) {
        RevocationLogIncrementCounter("Revocation_Read_UnknownError", "");
    }
}

// Loads the action masthead; false after the stop request that says why it cannot be used.
bool LoadCheckedActionMasthead(Masthead& masthead, const FileLocation& file) {
    ControlManager& control = Services().Control();
    try {
        bool accepted = false;
        std::string why;
        try {
            accepted = LoadActionSiteMasthead(masthead, file, &why);
        } catch (const NoVerifiedSignature& error) {
            // An unreadable or unverified masthead is refused like one of the wrong kind.
            ClientMessages::MastheadInvalidSignature();
            why = error.what();
        } catch (const NoAuthorizedSignature& error) {
            ClientMessages::MastheadIncompatible();
            why = error.what();
        } catch (const InvalidMastheadError& error) {
            if (masthead.badSignature)
                ClientMessages::MastheadInvalidSignature();
            else
                ClientMessages::MastheadIncompatible();
            why = error.what();
        }
        if (accepted) return true;
        // The agent log says why the agent cannot start.
        Log::MakeEntry("Failed to load action site masthead: " + why);
        ClientMessages::DebugLine("Failed to load action site masthead.");
        ClientMessages::FailedToLoadActionSite();
        control.SetStopRequest(ActionSiteMastheadLoadFailure);
        return false;
    } catch (...) {
        ClientMessages::DebugLine("Unexpected error loading action site masthead.");
        ClientMessages::FailedToLoadActionSite();
        control.SetStopRequest(ActionSiteMastheadLoadError);
        return false;
    }
}

void RequestFullReport(std::string_view why) {
    OptionsManager::The().SetFullReportNeeded(true);
    if (!why.empty()) ClientMessages::DebugLine(why);
}

// A hard client reset at the next pass, with a new registration and a full report.
void ScheduleClientReset(bool forgetComputerId) {
    Services().Control().SetHardClientResetPending();
    OptionsManager& options = OptionsManager::The();
    options.SetFullReportNeeded(true);
    if (forgetComputerId) options.SetComputerId(0);
    options.SetRegistrationCount(0);
}

// Loads the action site of the site map, rebuilding it from the masthead when it is damaged.
Site* LoadMappedActionSite(const SiteMap& entry, const FileLocation& file,
                           const Masthead& masthead) {
    const std::uint64_t computerId = OptionsManager::The().ComputerId();
    try {
        Site* site = Site::Load(entry.name.Ref(), nullptr, computerId);
        if (site != nullptr) {
            if (site->m_newSiteFolder)
                RequestFullReport("Requesting full report as creating directory for actionsite");
            TransferActionSiteMastheadInformation(masthead);
        }
        return site;
    } catch (const NoAuthorizedSignature& error) {
        ClientMessages::MastheadInvalidSignature(error.what());
    } catch (const InvalidMastheadError&) {
        ClientMessages::MastheadLoadFailure();
    } catch (const InvalidCRC&) {
        Log::MakeEntry("CRC mismatch while loading Action Site.");
    } catch (const DebuggableException&) {
    } catch (const MastheadNotRelevant&) {
    }
    ClientMessages::DebugLine("Failed Loading Action Site.  Automatically reinitialize.");
    OptionsManager::The().SetFullReportNeeded(true);
    return AddSiteFromMasthead(file, true);
}

// The action site: loaded from the site map, or made from the masthead. Null after the stop
// request when there is none.
Site* ActionSiteFromMasthead(const FileLocation& file, const Masthead& masthead) {
    ControlManager& control = Services().Control();
    ClientMessages::DebugLine("Adding sites");
    const SiteMap* entry = SiteMapHolder::SearchForSiteLocator(masthead.gatherURL.UText());
    Log::MakeEntry("Initializing Site: actionsite");
    Site* site = nullptr;
    if (entry == nullptr) {
        try {
            const bool existed = Site::FindSite(masthead.gatherURL) != nullptr;
            site = AddSiteFromMasthead(file, true);
            if (site != nullptr && !existed)
                RequestFullReport("Requesting full report as creating actionsite");
        } catch (...) {
            ClientMessages::DebugLine("Failed to add action site from masthead");
            control.SetStopRequest(ActionSiteFromMastheadFailure);
            return nullptr;
        }
    } else {
        site = LoadMappedActionSite(*entry, file, masthead);
    }
    if (site == nullptr) {
        ClientMessages::FailedToLoadActionSite();
        control.SetStopRequest(ActionSiteLoadFailure);
        return nullptr;
    }
    site->m_siteType.SetMasterActionType();
    Services().SetActionSite(site);
    return site;
}

struct MappedSite {
    CopiedUString<UTF8> name;
    CopiedUString<UTF8> locator;
    FileLocation folder;
};

// An action site of an older deployment: a plain site type with an action-site masthead.
bool IsOldActionSite(const Site& site) {
    const SiteType& type = site.m_siteType;
    return !type.IsOperatorSite() && !type.IsCustomSite() && !type.IsMailboxSite() &&
           site.m_mastheadType == MastheadType::ActionSite;
}

// Loads one site of the site map; its failures are reported and end only this site.
void LoadMappedSite(const MappedSite& mapped, Site* actionSite) {
    const std::string name = UTF8ToStd(mapped.name.Ref());
    const std::string url = UTF8ToStd(mapped.locator.Ref());
    OptionsManager& options = OptionsManager::The();
    Log::MakeEntry("Initializing Site: " + name);
    if (!ExistsAt(mapped.folder))
        RequestFullReport("Requesting full report as creating directory for site: " + name);
    try {
        Site* site = Site::Load(mapped.name.Ref(), actionSite, options.ComputerId());
        if (site == nullptr) {
            options.SetFullReportNeeded(true);
            ClientMessages::FailedToLoadSite(name, url);
            return;
        }
        if (!IsOldActionSite(*site)) return;
        Site::DeleteSite(*site);
        Services().Control().ForceRelaySelect(RegisterOrRelaySelectReason::DuplicateActionSite);
        Log::MakeEntry("Old action site url mismatch, starting client reset");
        ScheduleClientReset(true);
    } catch (const MastheadNotRelevant&) {
        options.SetFullReportNeeded(true);
        ClientMessages::MastheadNotRelevant(name, url);
    } catch (const NoAuthorizedSignature& error) {
        ClientMessages::MastheadInvalidSignature(error.what());
        ClientMessages::FailedToLoadSite(name, url);
    } catch (const InvalidMastheadError&) {
        ClientMessages::MastheadLoadFailure();
        ClientMessages::FailedToLoadSite(name, url);
    } catch (const InvalidCRC&) {
        Log::MakeEntry("CRC mismatch while loading site '" + name + "'");
        ClientMessages::FailedToLoadSite(name, url);
    } catch (const SiteDataDBMismatch&) {
        Log::MakeEntry("SiteDataDB mismatch while loading site '" + name + "'");
        ClientMessages::FailedToLoadSite(name, url);
    } catch (const DebuggableException&) {
        options.SetFullReportNeeded(true);
        ClientMessages::FailedToLoadSite(name, url);
    }
}

// Every other site of the site map. False when a stop request ends the loading, or after the
// stop request when an error escapes it.
bool LoadMappedSites(Site& actionSite) {
    ControlManager& control = Services().Control();
    try {
        ClientMessages::DebugLine("Adding sites in map");
        // The entries are copied first: loading a site can remove entries from the map.
        std::vector<MappedSite> sites;
        for (const SiteMap* entry = SiteMapHolder::List(); entry != nullptr; entry = entry->next)
            sites.push_back({entry->name, entry->siteLocator, entry->folder});
        const std::string actionURL = UTF8ToStd(actionSite.m_siteLocator.UText());
        for (const MappedSite& mapped : sites) {
            if (control.GetStopRequest()) return false;
            Services().BalanceCpu();
            if (UTF8ToStd(mapped.locator.Ref()) == actionURL) continue;
            if (Site::FindSite(URL(mapped.locator.Ref())) != nullptr) continue;
            LoadMappedSite(mapped, &actionSite);
        }
        return true;
    } catch (...) {
        ClientMessages::DebugLine("Unexpected error loading sites.");
        control.SetStopRequest(SitesLoadError);
        return false;
    }
}

// A new action masthead signed with the keys of the site's file list replaces the copies in the
// site folder; one with other keys starts a client reset.
void CheckActionMastheadChange(const FileLocation& file, const Site& actionSite) {
    const FileLocation& folder = actionSite.m_dataFolder;
    if (SameFileContent(file, StoragePath::SiteMastheadLocation(folder))) return;
    ClientMessages::DebugLine("Action site masthead changed");
    if (!ValidFileList(file, StoragePath::SiteFileList(folder))) {
        Log::MakeEntry("Action site masthead keys are not compatible, starting client reset");
        ScheduleClientReset(true);
        return;
    }
    ClientMessages::DebugLine("Action site masthead keys are compatible");
    ReplaceSiteMastheadCopies(file, folder);
}

// The mailbox site must belong to this computer.
void CheckMailboxSite() {
    Site* mailbox = Site::FindMailboxSite();
    if (mailbox == nullptr) return;
    const std::uint64_t computerId = OptionsManager::The().ComputerId();
    const std::string tag = UTF8ToStd(mailbox->SiteTag());
    if (tag == UTF8ToStd(MailboxSiteTag(computerId).Ref())) return;
    Log::MakeEntry("Existing mailbox site (" + tag + ") does not match computer ID (" +
                   std::to_string(computerId) + "), starting client reset");
    ScheduleClientReset(false);
}

void SetUpTunnel() {
    OptionsManager& options = OptionsManager::The();
    const std::uint32_t source = options.GetRedirectionSourcePort();
    const std::uint32_t destination = options.GetRedirectionDestPort();
    if (source != 0 && destination != 0) {
        Log::MakeEntry("TunnelRedirection settings active - source port " + std::to_string(source) +
                       " to dest port " + std::to_string(destination));
        Services().SetPortRedirectionTunnel(source, destination);
    }
    const FileLocation certificate = options.GetCertFile();
    if (!certificate.IsEmpty() && ExistsAt(certificate)) {
        Log::MakeEntry("TunnelCertificate setting active (" + PathText(certificate) + ")");
        Services().OverrideHttps(certificate);
    }
}

void SetUpDownloadFolders() {
    // The download root lies in the data folder, below which alone the download manager deletes.
    const FileLocation download =
        StoragePath::GetGlobalLocation().Child(cRESERVED_DIRECTORY_DOWNLOAD);
    if (!Services().BooleanOption(cDebugFailedDownloadsOption))
        StoragePath::DeleteIfEqualToOrBelowDataLocation(
            download.Child(cRESERVED_DIRECTORY_DEBUGDOWNLOAD));
    Services().SetUpDownloads(download);
}

// The allowed-sites file: false after the stop request when it cannot be read.
bool LoadAllowedSites() {
    OptionsManager& options = OptionsManager::The();
    const FileLocation file = Services().AllowedSitesFile();
    std::set<URL> sites;
    if (ExistsAt(file)) {
        try {
            sites = ReadAllowedSites(file);
        } catch (const std::exception& error) {
            Log::MakeEntry(std::string("Error parsing the Allowed Sites file: ") + error.what() +
                           ".");
            Services().Control().SetStopRequest(AllowedSitesReadFailure);
            return false;
        }
        options.SetLockAvailableSites(sites);
    }
    std::set<URL> previous;
    SiteMapHolder::RefreshAllowedSites(sites, previous);
    options.SetOldLockAvailableSites(previous);
    return true;
}

// A version with its missing parts 0.
WinVersion FullVersion(const std::string& text) {
    WinVersion version = WinVersionFromString(StdToUTF8Ref(text));
    version.ConvertToFullyQualifiedVersion();
    return version;
}

} // namespace

bool Initialize() {
    InitialisationServices& services = Services();
    ControlManager& control = services.Control();
    OptionsManager& options = OptionsManager::The();
    SetNewHandler();
    InitializeOnce();
    if (!services.HasMinimumSystemRequirements()) {
        control.SetStopRequest(MinimumSystemRequirements);
        return false;
    }
    services.UpgradeSettings();
    if (const std::uint32_t seconds = services.NumericOption(cStartupSleepSecondsOption)) {
        Log::MakeEntry("Initialize: Performing StartupSleep per setting "
                       "_ZELClient_Resource_StartupSleepSeconds = " +
                       std::to_string(seconds));
        services.StartupSleep(seconds);
    }
    services.AddApplicationToModuleList();
    ClientMessages::Running();
    services.BalanceCpu();
    options.TransferOldActionLock();
    LoadClientRevocations();

    services.BalanceCpu();
    SiteMapHolder::FindAll(
        true, [](const UStringRef<UTF8>&, const UStringRef<UTF8>&) {},
        &ClientMessages::GenericLine);
    services.BalanceCpu();

    const FileLocation mastheadFile = services.ActionMasthead();
    Masthead masthead;
    if (!LoadCheckedActionMasthead(masthead, mastheadFile)) return false;
    options.SetRequireTLS12(masthead.requireTLS12);
    TLSCipherList::gTLSCipherList.SetCipherList(StdToUTF8Ref(masthead.tlsCiphers));
    options.SetFallbackServer(masthead.fallbackServer);

    Site* actionSite = ActionSiteFromMasthead(mastheadFile, masthead);
    if (actionSite == nullptr) return false;
    if (!LoadMappedSites(*actionSite)) return false;
    CheckActionMastheadChange(mastheadFile, *actionSite);
    CheckMailboxSite();

    services.RefreshProcessTables();
    SetUpTunnel();
    services.CreateContentManagers();
    SetUpDownloadFolders();

    services.UpdateOperatorSet(mastheadFile, masthead);
    services.ResolveOperatorSites(mastheadFile, masthead.gatherURL);
    services.ResolveCustomSites();
    services.SetInspectorBlacklist(options.GetInspectorBlacklist());
    Log::MakeEntry(std::string("Setting _ZELClient_Download_FastHashVerify enabled: ") +
                   (options.GetDownloadFastHashVerify() ? "On" : "Off"));
    return LoadAllowedSites();
}

void Uninitialize() {
    InitialisationServices& services = Services();
    ClientMessages::DebugLine("StopActiveAction");
    services.StopActiveAction();
    ClientMessages::DebugLine("SaveChangedSites");
    services.Control().SaveChangedSites();
    ClientMessages::DebugLine("AdvicePool::DestroyAll");
    AdvicePool::DestroyAll();
    ClientMessages::DebugLine("AdviceList::ReleaseAll");
    ContentAdviceList::ReleaseAll();
    ClientMessages::DebugLine("SiteMapHolder::ReleaseAll");
    SiteMapHolder::ReleaseAll();
    ClientMessages::DebugLine("Releasing Single Instance lock.");
    services.ReleaseSingleInstanceLock();
    ClientMessages::DebugLine("Uninitialize() complete");
}

void InitializeOnce() {
    OptionsManager& options = OptionsManager::The();
    const WinVersion own = FullVersion(cClientVersion);
    const std::string& lastText = options.GetLastClientVersionString();
    const WinVersion last = FullVersion(lastText.empty() ? "0.0.0.0" : lastText);
    if (!(last < own)) return;
    InitialisationServices& services = Services();
    services.AdjustFileOwnershipAndSecurity(options.KeyStorageLocation());
    services.AdjustFileOwnershipAndSecurity(StoragePath::SiteAdviceLocation(U8("mailboxsite")));
    options.SetLastClientVersionString(cClientVersion);
}

void SetLocale() {
    OptionsManager& options = OptionsManager::The();
    if (!options.GetActionLocaleEnable()) return;
    std::string locale;
    options.GetActionLocale(locale);
    std::setlocale(LC_CTYPE, locale.c_str());
}

bool ShouldFixPermissionOfSecuritySetup() {
    std::string result;
    if (!Services().EvaluateRelevanceAsString(
            "not exists dashwell service and exists folder \"/var/opt/ZELCommon\" and exists "
            "files whose (other write of it) of folder \"/var/opt/ZELCommon\"",
            result))
        return false;
    return result == "True";
}

void FixPermissionsOfSecuritySetup() {
    configobfuscator::FixPermissionsOfSecuritySetup();
}

void RevocationLogIncrementCounter(std::string_view name, std::string_view text) {
    InitialisationServices& services = Services();
    services.WriteCounter(name, services.ReadCounter(name) + 1);
    Log::MakeL8BitEntry(std::string(name) + ":" + std::string(text));
}

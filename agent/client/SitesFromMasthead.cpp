// Sites from mastheads: the general entry, the derived operator and mailbox sites, and the
// hand-over of the action-site masthead's deployment parameters.
#include "agent/client/SitesFromMasthead.h"

#include "agent/client/ClientMessages.h"
#include "agent/client/InitialisationServices.h"
#include "agent/client/MastheadCopies.h"
#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/main/driver/DriverServices.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/encodings/ClientTranscode.h"
#include "agent/sites/GatherURLs.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/masthead/Masthead.h"
#include "agent/sites/subscription/AddSite.h"
#include "agent/sites/subscription/CustomSites.h"
#include "agent/sites/subscription/SubscriptionServices.h"
#include "agent/webserver/tls/TLSCipherList.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/text/charset/CharacterSetNames.h"

#include <string>

bool isClientInitialized = false;

namespace {

// The master action site: the action-site flag without the operator, mailbox or custom flag.
bool IsTheActionSite(const Site& site) {
    const SiteType& type = site.m_siteType;
    return type.IsActionSite() && !type.IsOperatorSite() && !type.IsMailboxSite() &&
           !type.IsCustomSite();
}

// The masthead's interval in whole seconds, within what a site keeps.
std::uint32_t PublisherRepeatSeconds(const Masthead& masthead) {
    const std::int64_t seconds = masthead.updateFrequency.Microseconds() / 1000000;
    if (seconds <= 0) return 0;
    return seconds > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(seconds);
}

// The existing site of the masthead: by its retired URLs in order, then by its gather URL.
Site* FindMastheadSite(const Masthead& masthead) {
    for (const URL& retired : masthead.certRetiredURLs) {
        if (Site* site = Site::FindSite(retired)) return site;
    }
    return Site::FindSite(masthead.gatherURL);
}

// The new action masthead replaces the current one. The current one is backed up first when the
// client certificate verifies against it but not against the new one, so that it can be restored.
bool ReplaceActionMasthead(const FileLocation& file) {
    InitialisationServices& services = InitialisationServices::Current();
    OptionsManager& options = OptionsManager::The();
    const FileLocation current = services.ActionMasthead();
    if (services.HaveAuthenticationCertificate()) {
        const std::uint64_t computerId = options.ComputerId();
        if (!services.TestClientAuthentication(computerId, file) &&
            services.TestClientAuthentication(computerId, current)) {
            try {
                ForceCopyFileWithRetry(current, services.ActionMastheadBackup(),
                                       ClientFileRetryLog::The());
            } catch (...) {
                // The replacement goes on without a backup.
            }
        }
    }
    if (!options.SetActionMasthead(file) && !options.SetActionMasthead(file)) return false;
    return services.RefreshFipsMode(current);
}

// The operator-set manager takes the action masthead; the operator sites follow a changed set.
void UpdateOperatorSites(const FileLocation& file, const Masthead& masthead, const URL& siteURL) {
    InitialisationServices& services = InitialisationServices::Current();
    if (services.UpdateOperatorSet(file, masthead)) services.ResolveOperatorSites(file, siteURL);
}

void SiteAddedOrUpdated() {
    SubscriptionServices::Current().MarkSiteSetChanged();
}

Site* UpdateSiteFromMasthead(Site& site, const FileLocation& file, const Masthead& masthead,
                             bool actionSite) {
    try {
        if (!actionSite && IsTheActionSite(site)) {
            if (!ReplaceActionMasthead(file)) {
                Log::MakeEntry("ReplaceMastheadFailed");
                return nullptr;
            }
            actionSite = true;
        }
        if (actionSite) {
            TransferActionSiteMastheadInformation(masthead);
            UpdateOperatorSites(file, masthead, site.m_siteLocator);
        }
        ReplaceSiteMastheadCopies(file, site.m_dataFolder);
        site.SetSiteLocator(masthead.gatherURL);
        site.m_replyTo = StdToUTF8Ref(masthead.from);
        site.SetPublisherRepeat(PublisherRepeatSeconds(masthead));
        InitialisationServices::Current().UpdateSite(site);
        SiteAddedOrUpdated();
        return &site;
    } catch (...) {
        ClientMessages::ReportSiteFailure();
        return nullptr;
    }
}

// Removes a site that was made before its set-up failed.
void RemoveHalfMadeSite(Site* site) {
    if (site == nullptr) return;
    try {
        AdvicePool::DeleteSite(*site);
    } catch (...) {
        // The site stays; the next start finds it in the site map.
    }
}

Site* NewSiteFromMasthead(const FileLocation& file, const Masthead& masthead, bool actionSite) {
    const bool actionMasthead = masthead.mastheadType == MastheadType::ActionSite;
    if (actionMasthead && InitialisationServices::Current().ActionSite() != nullptr) {
        ClientMessages::ReplaceMastheadFailed();
        return nullptr;
    }
    Site* site = nullptr;
    try {
        site = AddSite(masthead).GetSite(false);
        if (site == nullptr) return nullptr;
        ReplaceSiteMastheadCopies(file, site->m_dataFolder);
        site->SetPublisherRepeat(PublisherRepeatSeconds(masthead));
        SiteAddedOrUpdated();
        InitialisationServices::Current().NewSite(*site);
        if (actionSite && actionMasthead) {
            TransferActionSiteMastheadInformation(masthead);
            UpdateOperatorSites(file, masthead, site->m_siteLocator);
        }
        return site;
    } catch (...) {
        ClientMessages::ReportSiteFailure();
        RemoveHalfMadeSite(site);
        return nullptr;
    }
}

// The shape of the derived sites: the existing site of `url` as it is, or a new one that
// `subscription` makes.
Site* DerivedSite(const URL& url, AddSite& subscription, bool reportNew, const Masthead& masthead) {
    Site* site = nullptr;
    try {
        if (Site* existing = Site::FindSite(url)) return existing;
        site = subscription.GetSite(reportNew);
        if (site == nullptr) return nullptr;
        site->SetPublisherRepeat(PublisherRepeatSeconds(masthead));
        SiteAddedOrUpdated();
        InitialisationServices::Current().NewSite(*site);
        return site;
    } catch (...) {
        ClientMessages::ReportSiteFailure();
        RemoveHalfMadeSite(site);
        return nullptr;
    }
}

HashAlgorithms HashAlgorithmList(const std::vector<std::string>& names) {
    HashAlgorithms list;
    for (const std::string& name : names)
        list.push_back(StdToUTF8Ref(name));
    return list;
}

// Schedules a restart when the character set the masthead (or, naming none, the settings or the
// local character set) asks for differs from the one in use.
void CheckMastheadEncoding(const std::string& named, const char* setting,
                           void (*inUse)(std::string&), const char* kind) {
    std::string wanted = named;
    if (wanted.empty()) {
        std::string local;
        GetClientTranscodeLocalSetName(local);
        auto& store = ZELClientSettingStore();
        const AutoUString<UTF8> deployment = store.GetStringWithDefault(
            U8("_ZELClient_DeploymentEncoding_IANAName"), StdToUTF8Ref(local));
        wanted = UTF8ToStd(
            store.GetStringWithDefault(EncodingCast<UStringRef<UTF8>>(setting), deployment.Ref()));
    }
    std::string current;
    inUse(current);
    if (EquivalentCharacterSets(StdToUTF8Ref(wanted), StdToUTF8Ref(current))) return;
    const std::string prefix = std::string("Detected Masthead ") + kind + " Encoding ";
    if (!named.empty())
        Log::MakeEntry(prefix + "change from " + current + " to " + wanted +
                       ". Scheduling restart");
    else
        Log::MakeEntry(prefix + "empty. Returning to " + wanted + ". Scheduling restart");
    OptionsManager::The().SetTranscodeRestartNeeded(true);
}

} // namespace

Site* AddSiteFromMasthead(const FileLocation& file, bool actionSite) {
    Masthead masthead;
    if (!ParseMasthead(file, masthead, true)) return nullptr;
    if (!masthead.relevant) {
        ClientMessages::MastheadNotRelevant();
        return nullptr;
    }
    return AddSiteFromParsedMasthead(file, masthead, actionSite);
}

Site* AddSiteFromParsedMasthead(const FileLocation& file, const Masthead& masthead,
                                bool actionSite) {
    if (Site* existing = FindMastheadSite(masthead))
        return UpdateSiteFromMasthead(*existing, file, masthead, actionSite);
    return NewSiteFromMasthead(file, masthead, actionSite);
}

Site* AddOperatorSiteFromMasthead(const FileLocation& file, const UStringRef<UTF8>& operatorName,
                                  std::uint32_t operatorNumber) {
    Masthead masthead;
    if (!ParseMasthead(file, masthead, false)) return nullptr;
    AddSite subscription(masthead, operatorName, operatorNumber);
    return DerivedSite(BuildOperatorGatherURL(masthead.gatherURL, operatorNumber), subscription,
                       !isClientInitialized, masthead);
}

Site* AddMailboxSiteFromMasthead(const FileLocation& file, std::uint64_t computerId) {
    Masthead masthead;
    if (!ParseMasthead(file, masthead, false)) return nullptr;
    AddSite subscription(masthead, computerId);
    return DerivedSite(BuildMailboxSiteGatherURL(masthead.gatherURL, computerId), subscription,
                       false, masthead);
}

Site* AddCustomSiteFromActionMasthead(const FileLocation& file, const UStringRef<UTF8>& name) {
    Masthead masthead;
    if (!ParseMasthead(file, masthead, false)) return nullptr;
    const URL url = BuildCustomSiteGatherURL(masthead.gatherURL, name);
    if (Site* existing = Site::FindSite(url)) return existing;
    Log::MakeEntry("Adding custom site (" + UTF8ToStd(name) + ")");
    AddSite subscription(masthead, name);
    return DerivedSite(url, subscription, !isClientInitialized, masthead);
}

void TransferActionSiteMastheadInformation(const Masthead& masthead) {
    InitialisationServices& services = InitialisationServices::Current();
    services.TransferToRegistration(masthead);
    ControlManager& control = services.Control();
    control.SetMinimumSupportedClient(masthead.minimumSupportedClientLevel);
    control.SetMinimumSupportedRelay(masthead.minimumSupportedRelayLevel);

    OptionsManager& options = OptionsManager::The();
    options.SetRegistrationUrl(masthead.registrationURL);
    options.SetReportUrl(masthead.reportURL);
    options.SetMirrorGatherUrl(masthead.mirrorGatherURL);
    options.SetMirrorDownloadUrl(masthead.mirrorDownloadURL);
    options.SetArchiveAllowUTF8(masthead.archiveAllowUTF8);
    options.ResetActionLockOmit();
    for (const std::string& site : masthead.actionLockOmitSites) {
        if (!site.empty()) options.SetActionLockOmitSite(site);
    }
    options.SetActionLockController(masthead.actionLockController);
    options.SetActionLockInitialMastheadValue(masthead.actionLockInitial);

    UpdateAllowedHashAlgorithmsFromMasthead(HashAlgorithmList(masthead.downloadHashAlgorithms),
                                            HashAlgorithmList(masthead.signatureHashAlgorithms));

    options.SetRequireTLS12(masthead.requireTLS12);
    TLSCipherList::gTLSCipherList.SetCipherList(StdToUTF8Ref(masthead.tlsCiphers));
    options.SetFallbackServer(masthead.fallbackServer);

    CheckMastheadEncoding(masthead.zqvCharset, "_ZELClient_ZqvEncoding_IANAName",
                          &GetClientTranscodeZqvSetName, "ZQV");
    CheckMastheadEncoding(masthead.reportCharset, "_ZELClient_ReportEncoding_IANAName",
                          &GetClientTranscodeReportSetName, "Report");
    services.PauseWorkersForNewSettings();
    // Peer messages of other deployments are dropped from now on.
    VornhiveDownloadCache::The().UpdateDeploymentId(masthead.siteSerialNumber);
}

// Site synchronisation: the directory request, the checks of the new list, the choice among the
// difference archive, the full archive and single files, and the end of a synchronisation.
#include "agent/sites/gather/Gather.h"

#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/download/URLFetch.h"
#include "agent/sites/Site.h"
#include "agent/sites/filelist/FileListSignaturePolicy.h"
#include "agent/sites/filelist/ReadSTDFileList.h"
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/gather/DirectoryHeaderHandler.h"
#include "agent/sites/gather/GatheredFiles.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "agent/sites/masthead/ReadMasthead.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/text/timeparse/TextToTime.h"
#include "foundation/text/versions/ManyVersion.h"
#include "foundation/text/versions/ManyVersionText.h"
#include "relevance/engine/expressions/InspectorInterruption.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace {

GatherServices& InstalledServices() {
    static GatherServices services;
    return services;
}

// Every unset service becomes one that does nothing.
GatherServices Completed(GatherServices services) {
    auto fill = [](auto& hook, auto fallback) {
        if (!hook) hook = fallback;
    };
    fill(services.balance, [] {});
    fill(services.stopped, [] { return false; });
    fill(services.stopRequest, [](std::uint32_t) {});
    fill(services.agentLog, [](std::string_view) {});
    fill(services.siteLog, [](const Site&, std::string_view) {});
    fill(services.debugLog, [](std::string_view) {});
    fill(services.downloadLog, [](const Site&, std::string_view, const FileLocation&, bool) {});
    fill(services.throttling, [](HeaderHandler&) {});
    fill(services.stopIdle, [] {});
    fill(services.startIdle, [] {});
    fill(services.readAdviceFile, [](NotationHolder&, AdviceList&, MessageFile&) {});
    fill(services.setProcessingAction, [] {});
    fill(services.updateSite, [](Site&) {});
    fill(services.transcodeContext, []() -> const InspectorTranscodeContext* { return nullptr; });
    return services;
}

struct ServicesInitialiser {
    ServicesInitialiser() { InstalledServices() = Completed({}); }
} theServicesInitialiser;

const char* const theMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsMasterActionSite(const Site& site) {
    const SiteType& type = site.m_siteType;
    return type.IsActionSite() && !type.IsOperatorSite() && !type.IsCustomSite() &&
           !type.IsMailboxSite();
}

// The signature policy of a site's file list, over the keys of the masthead that signs it.
std::unique_ptr<SignatureAcceptancePolicy> MakeListPolicy(const Site& site,
                                                          const SignatureSet& keys) {
    const SiteType& type = site.m_siteType;
    const bool actionFlag = type.IsActionSite() || type.IsOperatorSite() || type.IsMailboxSite();
    std::string tag;
    if (type.IsMailboxSite()) tag = UTF8ToStd(site.SiteTag());
    auto policy = std::make_unique<FileListSignaturePolicy>(
        actionFlag, type.GetSequenceNumber(), type.IsOperatorSite(), false, std::move(tag));
    policy->SetKeys(keys);
    policy->IgnoreTimeErrors();
    return policy;
}

std::string Text(const UStringRef<UTF8>& text) {
    return UTF8ToStd(text);
}

} // namespace

bool GatherStopped() {
    return Gather::Services().stopped();
}

void Gather::SetServices(GatherServices services) {
    InstalledServices() = Completed(std::move(services));
}

const GatherServices& Gather::Services() {
    return InstalledServices();
}

Gather::Gather(AdviceList& adviceList, Site& site, const HashAlgorithms& hashAlgorithms)
    : m_site(site), m_adviceList(adviceList), m_hashAlgorithms(hashAlgorithms),
      m_currentListLocation(StoragePath::SiteFileList(site.m_dataFolder)),
      m_newListLocation(StoragePath::SiteFileListNew(site.m_dataFolder)),
      m_stageFolder(site.m_gatherFolder) {}

AutoUString<UTF8> GetNameComponentFromURL(const URL& url) {
    const std::string text = Text(url.UText());
    const std::size_t slash = text.rfind('/');
    return MakeUString(StdToUTF8Ref(slash == std::string::npos ? text : text.substr(slash + 1)));
}

AutoUString<UTF8> GetRandomQuery(const Site&, bool brokenUrls) {
    const TimeObject now = TimeObject::NowLocalTime();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02u%s%02u:%02u:%02u", static_cast<unsigned>(now.date.day),
                  theMonths[(static_cast<unsigned>(now.date.month) + 11) % 12],
                  static_cast<unsigned>(now.time.hour), static_cast<unsigned>(now.time.minute),
                  static_cast<unsigned>(now.time.second));
    char random[16];
    std::snprintf(random, sizeof random, "%08x", static_cast<unsigned>(SecureRandom32()));
    std::string query = brokenUrls ? "?Time=" : "Time=";
    query += stamp;
    query += brokenUrls ? "?rand=" : "&rand=";
    query += random;
    return MakeUString(StdToUTF8Ref(query));
}

const STDFileItem* Gather::STDFileListFindFileLocationOnStage(const STDFileList& list,
                                                              const Site& site,
                                                              const FileLocation& location) {
    if (location.Parent().Compare(site.m_gatherFolder) != 0) return nullptr;
    return list.LookupByName(location.Name());
}

bool Gather::AlreadyStaged(const FileItem& file, STDFileList& list, AuthenticationHandler& auth) {
    const STDFileItem* entry = STDFileListFindFileLocationOnStage(list, m_site, file.Location());
    if (!entry) return false;
    entry->Decrypt(auth.ClientCredentials().privateKey.Get());
    const std::uint64_t expected =
        entry->Transform() == STDFileTransform::Plain() ? entry->Size() : entry->StoredSize();
    return file.Info().Size() == expected && PostTransformFileValid(*entry, file, m_hashAlgorithms);
}

void Gather::CleanupSite(STDFileList& list, AuthenticationHandler& auth) {
    for (FileLoop loop(m_stageFolder, U8(""), false); loop.Unfinished(); ++loop) {
        const FileItem file = *loop;
        try {
            if (!file.IsFile()) continue;
            if (!AlreadyStaged(file, list, auth)) DeleteFileWithRetry(file.Location());
        } catch (...) {
            if (STDFileListFindFileLocationOnStage(list, m_site, file.Location())) throw;
        }
    }
}

TransportStatus Gather::GetArchive(const UStringRef<UTF8>& appName, const URL& archiveURL,
                                   AuthenticationHandler& auth, const FileLocation& target) {
    const GatherServices& services = Services();
    HeaderHandler handler(appName);
    services.throttling(handler);
    unsigned long long bytes = 0;
    TransportStatus status =
        Transport::GetURL(archiveURL, target, bytes, handler, auth, nullptr, &GatherStopped);
    if (status.Code() == TransportStatus::StatusSocketHung) services.stopRequest(31);
    if (status.GetSuccess())
        services.downloadLog(m_site, Text(archiveURL.UText()), target, true);
    else if (!status.GetUserCanceled())
        services.downloadLog(m_site, Text(archiveURL.UText()), target, false);
    return status;
}

TransportStatus Gather::SyncSiteFull(STDFileList& newList, const UStringRef<UTF8>& appName,
                                     const URL& archiveURL, AuthenticationHandler& auth) {
    const FileLocation target =
        StoragePath::StageLocation(m_stageFolder, FileName(StdToUTF8Ref(cTempUpdateFilename)));
    TransportStatus status = GetArchive(appName, archiveURL, auth, target);
    if (!status.GetSuccess()) return status;
    struct Removal {
        const FileLocation& target;
        ~Removal() {
            try {
                ForceNonexistenceWithRetry(target);
            } catch (...) {
                // A left-over archive is deleted by the next clean-up of the stage.
            }
        }
    } removal{target};
    ExtractFiles(target, newList);
    return status;
}

TransportStatus Gather::SyncSiteDiff(STDFileList& newList, const UStringRef<UTF8>& appName,
                                     const URL& archiveURL, AuthenticationHandler& auth) {
    const FileLocation target =
        StoragePath::StageLocation(m_stageFolder, FileName(StdToUTF8Ref(cTempUpdateFilename)));
    TransportStatus status = GetArchive(appName, archiveURL, auth, target);
    if (!status.GetSuccess()) return status;
    try {
        ApplyDiffFile(target, m_site.m_siteFolder, newList);
    } catch (const InspectorInterruption&) {
        throw;
    } catch (...) {
        Services().debugLog("Error extracting files from diff.");
    }
    try {
        ForceNonexistenceWithRetry(target);
    } catch (...) {
        // As above.
    }
    return status;
}

TransportStatus Gather::GetSiteDirectory(const URL& url, const FileLocation& target,
                                         DirectoryHeaderHandler& handler,
                                         AuthenticationHandler& auth) {
    ForceNonexistenceWithRetry(target);
    TransportStatus status = Transport::GetURLDirectory(url, target, handler, &GatherStopped, auth);
    if (status.Code() == TransportStatus::StatusSocketHung) Services().stopRequest(31);
    return status;
}

TransportStatus Gather::SyncSite(const GatherConflictCheck& conflictCheck,
                                 const UStringRef<UTF8>& appName,
                                 const GatherRemovedCallback& removedCallback,
                                 const FileLocation& mastheadLocation, const URLPath& gatherURL,
                                 bool brokenUrls, AuthenticationHandler& auth) {
    const GatherServices& services = Services();
    int far = 0;
    CopiedURLPath transformedUrl(U8("Not set"));
    try {
        TransportStatus status = TransportStatus::Success();
        services.balance();

        // The keys of the masthead that signs the site's lists.
        MastheadHeaderSet mastheadHeaders;
        MastheadHeaderSetMaker headerMaker;
        MastheadSignaturePolicy mastheadPolicy;
        SignatureSet keys;
        IgnoredMastheadBody ignored;
        ReadMasthead(mastheadLocation, headerMaker(mastheadHeaders, 2), ignored, keys,
                     mastheadPolicy(mastheadHeaders, MastheadTypeSet::EnterpriseAndActionSites()));

        // The current list, when there is a good one.
        far = m_site.m_siteType.IsCustomSite() ? 1 : 3;
        STDFileList currentList(ClientFilesOnly, nullptr);
        bool haveCurrentList = false;
        try {
            const auto policy = MakeListPolicy(m_site, keys);
            ReadSTDFileList(m_currentListLocation, m_site.m_currentVersion, currentList, *policy,
                            services.transcodeContext(), nullptr);
            haveCurrentList = true;
        } catch (const InspectorInterruption&) {
            throw;
        } catch (...) {
            currentList.Reset();
        }
        far = m_site.m_siteType.IsCustomSite() ? 2 : 5;
        CheckSTDFileListRelevance(m_site, currentList);
        far = 6;
        services.balance();
        bool currentListValid = false;
        if (haveCurrentList) {
            currentListValid = SameVersions(
                m_site.m_currentVersion, WithoutTrailingZeroes(m_site.m_currentManyVersion),
                currentList.Version(), WithoutTrailingZeroes(currentList.SourceVersions()));
        }

        DirectoryHeaderHandler handler(appName);
        services.throttling(handler);
        handler.clientSiteVersion = m_site.m_currentVersion;
        const auto manyText = ManyVersionToText(WithoutTrailingZeroes(m_site.m_currentManyVersion));
        const ConstData manyBytes = manyText;
        handler.clientManyVersion = UStringRef<UTF8>(manyBytes.begin(), manyBytes.end());
        handler.clientValid = currentListValid;

        far = 10;
        std::string directory = Text(gatherURL.UText());
        if (!brokenUrls) directory += directory.find('?') != std::string::npos ? "&" : "?";
        directory += Text(GetRandomQuery(m_site, brokenUrls).Ref());
        directory += brokenUrls ? "?ManyVersionSha1=" : "&ManyVersionSha1=";
        directory += Text(ManyVersionToSHA1(currentList.SourceVersions()).Ref());
        const URL directoryURL(StdToUTF8Ref(directory));
        far = 11;
        status = GetSiteDirectory(directoryURL, m_newListLocation, handler, auth);
        far = 12;
        transformedUrl = CopiedURLPath(status.TransformedUrl());
        services.balance();

        if (status.GetSuccess()) {
            far = 20;
            const bool useRelayURLs =
                !Text(handler.GetFullsiteUrlString(directoryURL).Ref()).empty() ||
                m_site.m_siteType.IsMailboxSite();
            Instant serverDate;
            if (!handler.serverDate.Ref().IsEmpty()) {
                try {
                    serverDate = Instant(TextToTime(handler.serverDate.Ref()));
                } catch (const InspectorInterruption&) {
                    throw;
                } catch (...) {
                    TransportStatus bad = TransportStatus::ObjectNotFound(
                        U8("Missing or incorrectly formatted server date."));
                    bad.SetTransformedUrl(transformedUrl.Path());
                    m_site.FinishedSync(false);
                    return bad;
                }
            }
            far = 21;
            m_localAddress = handler.GetHttpLocalAddrString(directoryURL).Ref();
            m_site.m_lastCountedTag = serverDate;
            m_site.m_changed = true;
            far = 22;

            STDFileList newList(ClientFilesOnly, nullptr);
            STDFileList* list = &currentList;
            bool newListRead = false;
            if (currentListValid && handler.contentLengthMissing) {
                try {
                    DeleteFileWithRetry(m_newListLocation);
                } catch (const FileIOError&) {
                    // The next directory request overwrites it.
                }
            } else {
                currentListValid = false;
                far = 23;
                try {
                    const auto policy = MakeListPolicy(m_site, keys);
                    far = 24;
                    ReadSTDFileList(m_newListLocation, m_site.m_currentVersion, newList, *policy,
                                    services.transcodeContext(), nullptr);
                    far = 25;
                } catch (const InspectorInterruption&) {
                    throw;
                } catch (const NoAuthorizedSignature& error) {
                    TransportStatus bad(TransportStatus::StatusAuthenticityError, error.uwhat());
                    bad.SetTransformedUrl(transformedUrl.Path());
                    m_site.FinishedSync(false);
                    return bad;
                } catch (const CertificateRevoked& error) {
                    TransportStatus bad(TransportStatus::StatusSignerRevoked, error.uwhat());
                    bad.SetTransformedUrl(transformedUrl.Path());
                    m_site.FinishedSync(false);
                    return bad;
                } catch (...) {
                    TransportStatus bad = TransportStatus::ObjectNotComplete(gatherURL.UText());
                    bad.SetTransformedUrl(transformedUrl.Path());
                    m_site.FinishedSync(false);
                    return bad;
                }
                far = 26;
                CheckSTDFileListRelevance(m_site, newList);
                far = 27;
                list = &newList;
                newListRead = true;
            }
            far = 30;
            CleanupSite(*list, auth);

            if (newListRead) {
                const ConstManyVersionRef held = WithoutTrailingZeroes(m_site.m_currentManyVersion);
                const ConstManyVersionRef offered = newList.SourceVersions();
                const bool old = WithoutTrailingZeroes(offered).empty()
                                     ? newList.Version() < m_site.m_currentVersion
                                     : Dominates(held, offered);
                if (old) {
                    TransportStatus bad = TransportStatus::OldFileList(gatherURL.UText());
                    bad.SetTransformedUrl(transformedUrl.Path());
                    m_site.FinishedSync(false);
                    return bad;
                }
            }

            far = 31;
            std::string diffURL;
            if (useRelayURLs) {
                diffURL = Text(handler.GetDiffsiteUrlString(directoryURL).Ref());
            } else if (list->Count() > 0 && !list->GetDiffURL().UText().IsEmpty()) {
                diffURL = Text(list->GetDiffURL().UText());
                if (!m_localAddress.Ref().IsEmpty())
                    diffURL = Text(m_localAddress.Ref()) +
                              Text(GetNameComponentFromURL(list->GetDiffURL()).Ref());
            }
            far = 32;
            std::string fullURL;
            std::uint64_t fullSize = 0;
            if (!m_site.m_siteType.IsMailboxSite()) {
                if (useRelayURLs) {
                    fullURL = Text(handler.GetFullsiteUrlString(directoryURL).Ref());
                    fullSize = handler.fullsiteSize;
                } else {
                    fullURL = Text(list->GetFullSiteURL().UText());
                    if (!fullURL.empty() && !m_localAddress.Ref().IsEmpty())
                        fullURL = Text(m_localAddress.Ref()) +
                                  Text(GetNameComponentFromURL(list->GetFullSiteURL()).Ref());
                    fullSize = list->FullSiteSize();
                }
            } else {
                diffURL.clear();
            }
            far = 33;
            if (!diffURL.empty()) {
                far = 34;
                status = SyncSiteDiff(*list, appName, URL(StdToUTF8Ref(diffURL)), auth);
                far = 37;
            }
            far = 40;
            services.balance();
            std::vector<STDFileItem> newFiles, changedFiles;
            const std::uint64_t cost = SyncSiteByFileCost(*list, currentList, haveCurrentList,
                                                          newFiles, changedFiles, auth);
            far = 41;
            if (!fullURL.empty() && cost >= SyncCost(1, fullSize))
                status = SyncSiteFull(*list, appName, URL(StdToUTF8Ref(fullURL)), auth);
            far = 43;
            services.balance();
            if (status.Recoverable()) {
                far = 44;
                bool changed = false;
                status = SyncSiteByFile(*list, changed, conflictCheck, appName, removedCallback,
                                        auth, useRelayURLs, newFiles, changedFiles);
                if (status.GetSuccess()) {
                    far = 45;
                    services.balance();
                    if (m_site.m_siteType.IsCustomSite() || IsMasterActionSite(m_site)) {
                        const auto policy = MakeListPolicy(m_site, keys);
                        UpdateRevocationStore(m_site, *policy);
                    }
                    far = 46;
                    services.balance();
                    if (newListRead)
                        ForceMoveFileWithRetry(m_newListLocation, m_currentListLocation);
                    far = 47;
                    m_site.SetVersionInfo(list->Version(), list->SourceVersions());
                    far = 48;
                }
            }
        } else if (status.HasHttpStatus() && status.HttpStatus() == 404 &&
                   m_site.m_currentVersion == 0 &&
                   (m_site.m_siteType.IsCustomSite() || m_site.m_siteType.IsMailboxSite() ||
                    m_site.m_siteType.IsOperatorSite())) {
            services.agentLog("Site '" + Text(m_site.m_name.Ref()) +
                              "' is not yet available on selected relay.  Awaiting notification "
                              "of availability.");
            status = TransportStatus(TransportStatus::StatusSuccess, directoryURL.UText());
        }
        far = 50;
        services.balance();
        m_site.FinishedSync(status.GetSuccess());
        if (status.GetSuccess()) ForceDeleteContents(m_stageFolder, NoFileRetryLog());
        status.SetTransformedUrl(transformedUrl.Path());
        return status;
    } catch (const InspectorInterruption& error) {
        services.agentLog("Gather::SyncSite caught DebuggableException (" + std::to_string(far) +
                          ") " + Text(error.uwhat()));
        m_site.FinishedSync(false);
        throw;
    } catch (const FileIOError& error) {
        services.agentLog("Gather::SyncSite caught FileIOError (" + std::to_string(far) + ") " +
                          Text(error.uwhat()));
        return TransportStatus(TransportStatus::StatusSiteFileOperationError);
    } catch (const FormatError& error) {
        services.agentLog("Gather::SyncSite caught DebuggableException (" + std::to_string(far) +
                          ") " + Text(error.uwhat()));
        m_site.FinishedSync(false);
        return TransportStatus(TransportStatus::StatusSiteFileOperationError);
    } catch (const DebuggableException& error) {
        services.agentLog("Gather::SyncSite caught DebuggableException (" + std::to_string(far) +
                          ") " + Text(error.uwhat()));
        m_site.FinishedSync(false);
        return TransportStatus(TransportStatus::StatusUndefined);
    } catch (...) {
        services.agentLog("Gather::SyncSite: Unhandled exception (" + std::to_string(far) + ")");
        m_site.FinishedSync(false);
        return TransportStatus(TransportStatus::StatusUndefined);
    }
}

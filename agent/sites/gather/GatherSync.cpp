// Site synchronisation: the directory request, the checks of the new list, the choice among the
// difference archive, the full archive and single files, and the end of a synchronisation.
#include "agent/sites/gather/Gather.h"

#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/download/URLFetch.h"
#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/sites/Site.h"
#include "agent/sites/filelist/FileListErrors.h"
#include "agent/sites/filelist/ReadSTDFileList.h"
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/gather/DirectoryHeaderHandler.h"
#include "agent/sites/gather/GatherHookCalls.h"
#include "agent/sites/gather/GatheredFiles.h"
#include "agent/sites/gather/SiteRevocations.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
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

Gather::TransferSeam& InstalledTransferSeam() {
    static Gather::TransferSeam seam;
    return seam;
}

const char* const theMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string Text(const UStringRef<UTF8>& text) {
    return UTF8ToStd(text);
}

// Whether an entry of either queue has no staged file yet.
bool AnyUnstaged(const FileLocation& stage, const std::vector<STDFileItem>& newFiles,
                 const std::vector<STDFileItem>& changedFiles) {
    for (const auto* queue : {&newFiles, &changedFiles}) {
        for (const STDFileItem& entry : *queue) {
            FileItem staged;
            staged.Lookup(StoragePath::StageLocation(stage, entry.Name()));
            if (!staged.Info().Exists()) return true;
        }
    }
    return false;
}

} // namespace

bool GatherStopped() {
    return GatherHookCalls::Stopped();
}

void Gather::SetTransferSeamForTests(TransferSeam seam) {
    InstalledTransferSeam() = std::move(seam);
}

TransportStatus Gather::Transfer(const URL& url, const FileLocation& target, HeaderHandler& handler,
                                 AuthenticationHandler& auth, bool directory,
                                 unsigned long long& bytes) {
    TransportStatus status =
        directory ? Transport::GetURLDirectory(url, target, handler, &GatherStopped, auth)
                  : Transport::GetURL(url, target, bytes, handler, auth, nullptr, &GatherStopped);
    if (const TransferSeam& seam = InstalledTransferSeam()) status = seam(url, status);
    if (status.Code() == TransportStatus::StatusSocketHung) GatherHookCalls::StopRequest(31);
    return status;
}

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

bool Gather::AlreadyStaged(const FileItem& file, STDFileList& list, AuthenticationHandler& auth) {
    const STDFileItem* entry = STDFileListFindFileLocationOnStage(list, site_, file.Location());
    if (!entry) return false;
    entry->Decrypt(auth.ClientCredentials().privateKey.Get());
    const std::uint64_t expected =
        entry->Transform() == STDFileTransform::Plain() ? entry->Size() : entry->StoredSize();
    return file.Info().Size() == expected && PostTransformFileValid(*entry, file, hashAlgorithms_);
}

void Gather::CleanupSite(STDFileList& list, AuthenticationHandler& auth) {
    for (FileLoop loop(stageFolder_, U8(""), false); loop.Unfinished(); ++loop) {
        const FileItem file = *loop;
        try {
            if (!file.IsFile()) continue;
            if (!AlreadyStaged(file, list, auth)) DeleteFileWithRetry(file.Location());
        } catch (...) {
            if (STDFileListFindFileLocationOnStage(list, site_, file.Location())) throw;
        }
    }
}

TransportStatus Gather::GetArchive(const UStringRef<UTF8>& appName, const URL& archiveURL,
                                   AuthenticationHandler& auth, const FileLocation& target) {
    HeaderHandler handler(appName);
    GatherHookCalls::Throttling(handler);
    unsigned long long bytes = 0;
    TransportStatus status = Transfer(archiveURL, target, handler, auth, false, bytes);
    if (status.GetSuccess()) {
        GatherHookCalls::DownloadLog(site_, Text(archiveURL.UText()), target, true);
        return status;
    }
    if (!status.GetUserCanceled())
        GatherHookCalls::DownloadLog(site_, Text(archiveURL.UText()), target, false);
    // A part of an archive is of no use to a later synchronisation.
    try {
        ForceNonexistenceWithRetry(target);
    } catch (...) {
        // The next clean-up of the stage deletes it.
    }
    return status;
}

TransportStatus Gather::SyncSiteFull(STDFileList& newList, const UStringRef<UTF8>& appName,
                                     const URL& archiveURL, AuthenticationHandler& auth) {
    const FileLocation target =
        StoragePath::StageLocation(stageFolder_, FileName(StdToUTF8Ref(cTempUpdateFilename)));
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
        StoragePath::StageLocation(stageFolder_, FileName(StdToUTF8Ref(cTempUpdateFilename)));
    TransportStatus status = GetArchive(appName, archiveURL, auth, target);
    if (!status.GetSuccess()) return status;
    try {
        ApplyDiffFile(target, site_.m_siteFolder, newList);
    } catch (const InspectorInterruption&) {
        throw;
    } catch (...) {
        SettingsDebugMessage("Error extracting files from diff.");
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
    unsigned long long bytes = 0;
    return Transfer(url, target, handler, auth, true, bytes);
}

TransportStatus Gather::SyncSite(const GatherConflictCheck& conflictCheck,
                                 const UStringRef<UTF8>& appName,
                                 const GatherRemovedCallback& removedCallback,
                                 const FileLocation& mastheadLocation, const URLPath& gatherURL,
                                 bool brokenUrls, AuthenticationHandler& auth) {
    int far = 0;
    CopiedURLPath transformedUrl(U8("Not set"));
    try {
        TransportStatus status = TransportStatus::Success();
        Balance();

        // The keys of the masthead that signs the site's lists.
        SignatureSet keys;
        ReadMastheadKeys(mastheadLocation, keys);

        // The current list, when there is a good one.
        far = site_.m_siteType.IsCustomSite() ? 1 : 3;
        STDFileList currentList(ClientFilesOnly, nullptr);
        bool haveCurrentList = false;
        try {
            const auto policy = FileListPolicy(site_, keys);
            ReadSTDFileList(currentListLocation_, site_.m_currentVersion, currentList, *policy,
                            GetSiteGatherHooks().transcodeContext, GetSiteGatherHooks().budget);
            haveCurrentList = true;
        } catch (const InspectorInterruption&) {
            throw;
        } catch (...) {
            currentList.Reset();
        }
        far = site_.m_siteType.IsCustomSite() ? 2 : 5;
        CheckSTDFileListRelevance(site_, currentList);
        far = 6;
        Balance();
        bool currentListValid = false;
        if (haveCurrentList) {
            currentListValid = SameVersions(
                site_.m_currentVersion, WithoutTrailingZeroes(site_.m_currentManyVersion),
                currentList.Version(), WithoutTrailingZeroes(currentList.SourceVersions()));
        }

        DirectoryHeaderHandler handler(appName);
        GatherHookCalls::Throttling(handler);
        handler.clientSiteVersion = site_.m_currentVersion;
        const auto manyText = ManyVersionToText(WithoutTrailingZeroes(site_.m_currentManyVersion));
        const ConstData manyBytes = manyText;
        handler.clientManyVersion = UStringRef<UTF8>(manyBytes.begin(), manyBytes.end());
        handler.clientValid = currentListValid;

        far = 10;
        std::string directory = Text(gatherURL.UText());
        if (!brokenUrls) directory += directory.find('?') != std::string::npos ? "&" : "?";
        directory += Text(GetRandomQuery(site_, brokenUrls).Ref());
        directory += brokenUrls ? "?ManyVersionSha1=" : "&ManyVersionSha1=";
        directory += Text(ManyVersionToSHA1(currentList.SourceVersions()).Ref());
        const URL directoryURL(StdToUTF8Ref(directory));
        far = 11;
        status = GetSiteDirectory(directoryURL, newListLocation_, handler, auth);
        far = 12;
        transformedUrl = CopiedURLPath(status.TransformedUrl());
        Balance();

        if (status.GetSuccess()) {
            far = 20;
            const bool useRelayURLs =
                !Text(handler.GetFullsiteUrlString(directoryURL).Ref()).empty() ||
                site_.m_siteType.IsMailboxSite();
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
                    site_.FinishedSync(false);
                    return bad;
                }
            }
            far = 21;
            localAddress_ = handler.GetHttpLocalAddrString(directoryURL).Ref();
            site_.m_lastCountedTag = serverDate;
            site_.m_changed = true;
            far = 22;

            STDFileList newList(ClientFilesOnly, nullptr);
            STDFileList* list = &currentList;
            bool newListRead = false;
            if (currentListValid && handler.contentLengthMissing) {
                try {
                    DeleteFileWithRetry(newListLocation_);
                } catch (const FileIOError&) {
                    // The next directory request overwrites it.
                }
            } else {
                currentListValid = false;
                far = 23;
                try {
                    const auto policy = FileListPolicy(site_, keys);
                    far = 24;
                    ReadSTDFileList(newListLocation_, site_.m_currentVersion, newList, *policy,
                                    GetSiteGatherHooks().transcodeContext,
                                    GetSiteGatherHooks().budget);
                    far = 25;
                } catch (const InspectorInterruption&) {
                    throw;
                } catch (const NoAuthorizedSignature& error) {
                    TransportStatus bad(TransportStatus::StatusAuthenticityError, error.uwhat());
                    bad.SetTransformedUrl(transformedUrl.Path());
                    site_.FinishedSync(false);
                    return bad;
                } catch (const PKCS7SignatureVerifyFailed& error) {
                    // A signature that does not verify leaves no authorised signer either.
                    TransportStatus bad(TransportStatus::StatusAuthenticityError, error.uwhat());
                    bad.SetTransformedUrl(transformedUrl.Path());
                    site_.FinishedSync(false);
                    return bad;
                } catch (const CertificateRevoked& error) {
                    TransportStatus bad(TransportStatus::StatusSignerRevoked, error.uwhat());
                    bad.SetTransformedUrl(transformedUrl.Path());
                    site_.FinishedSync(false);
                    return bad;
                } catch (const BadFileListEntry& error) {
                    // Signed, but it would put a file outside its place or over another one:
                    // nothing of it is fetched or merged.
                    GatherHookCalls::AgentLog("Gather::SyncSite refused the file list of site '" +
                                              UTF8ToStd(site_.m_name.Ref()) +
                                              "': " + UTF8ToStd(error.uwhat()));
                    TransportStatus bad = TransportStatus::ObjectNotComplete(gatherURL.UText());
                    bad.SetTransformedUrl(transformedUrl.Path());
                    site_.FinishedSync(false);
                    return bad;
                } catch (...) {
                    TransportStatus bad = TransportStatus::ObjectNotComplete(gatherURL.UText());
                    bad.SetTransformedUrl(transformedUrl.Path());
                    site_.FinishedSync(false);
                    return bad;
                }
                far = 26;
                CheckSTDFileListRelevance(site_, newList);
                far = 27;
                list = &newList;
                newListRead = true;
            }
            far = 30;
            CleanupSite(*list, auth);

            if (newListRead) {
                const ConstManyVersionRef held = WithoutTrailingZeroes(site_.m_currentManyVersion);
                const ConstManyVersionRef offered = newList.SourceVersions();
                const bool old = WithoutTrailingZeroes(offered).empty()
                                     ? newList.Version() < site_.m_currentVersion
                                     : Dominates(held, offered);
                if (old) {
                    TransportStatus bad = TransportStatus::OldFileList(gatherURL.UText());
                    bad.SetTransformedUrl(transformedUrl.Path());
                    site_.FinishedSync(false);
                    return bad;
                }
            }

            far = 31;
            std::string diffURL;
            if (useRelayURLs) {
                diffURL = Text(handler.GetDiffsiteUrlString(directoryURL).Ref());
            } else if (list->Count() > 0 && !list->GetDiffURL().UText().IsEmpty()) {
                diffURL = Text(list->GetDiffURL().UText());
                if (!localAddress_.Ref().IsEmpty())
                    diffURL = Text(localAddress_.Ref()) +
                              Text(GetNameComponentFromURL(list->GetDiffURL()).Ref());
            }
            far = 32;
            std::string fullURL;
            std::uint64_t fullSize = 0;
            if (!site_.m_siteType.IsMailboxSite()) {
                if (useRelayURLs) {
                    fullURL = Text(handler.GetFullsiteUrlString(directoryURL).Ref());
                    fullSize = handler.fullsiteSize;
                } else {
                    fullURL = Text(list->GetFullSiteURL().UText());
                    if (!fullURL.empty() && !localAddress_.Ref().IsEmpty())
                        fullURL = Text(localAddress_.Ref()) +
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
            Balance();
            std::vector<STDFileItem> newFiles, changedFiles;
            const std::uint64_t cost = SyncSiteByFileCost(*list, currentList, haveCurrentList,
                                                          newFiles, changedFiles, auth);
            far = 41;
            // A full archive is fetched only when a queued file is still missing: at a threshold
            // of 0 the cost comparison alone would fetch it when nothing is to be brought.
            if (!fullURL.empty() && cost >= SyncCost(1, fullSize) &&
                AnyUnstaged(stageFolder_, newFiles, changedFiles))
                status = SyncSiteFull(*list, appName, URL(StdToUTF8Ref(fullURL)), auth);
            far = 43;
            Balance();
            if (status.Recoverable()) {
                far = 44;
                bool changed = false;
                status = SyncSiteByFile(*list, changed, conflictCheck, appName, removedCallback,
                                        auth, useRelayURLs, newFiles, changedFiles);
                if (status.GetSuccess()) {
                    far = 45;
                    Balance();
                    if (site_.m_siteType.IsCustomSite() || IsMasterActionSite(site_)) {
                        const auto policy = FileListPolicy(site_, keys);
                        UpdateRevocationStore(site_, *policy);
                    }
                    far = 46;
                    Balance();
                    if (newListRead) ForceMoveFileWithRetry(newListLocation_, currentListLocation_);
                    far = 47;
                    site_.SetVersionInfo(list->Version(), list->SourceVersions());
                    far = 48;
                }
            }
        } else if (status.HasHttpStatus() && status.HttpStatus() == 404 &&
                   site_.m_currentVersion == 0 &&
                   (site_.m_siteType.IsCustomSite() || site_.m_siteType.IsMailboxSite() ||
                    site_.m_siteType.IsOperatorSite())) {
            GatherHookCalls::AgentLog(
                "Site '" + Text(site_.m_name.Ref()) +
                "' is not yet available on selected relay.  Awaiting notification "
                "of availability.");
            status = TransportStatus(TransportStatus::StatusSuccess, directoryURL.UText());
        }
        far = 50;
        Balance();
        site_.FinishedSync(status.GetSuccess());
        if (status.GetSuccess()) ForceDeleteContents(stageFolder_, NoFileRetryLog());
        status.SetTransformedUrl(transformedUrl.Path());
        return status;
    } catch (const InspectorInterruption& error) {
        GatherHookCalls::AgentLog("Gather::SyncSite caught DebuggableException (" +
                                  std::to_string(far) + ") " + Text(error.uwhat()));
        site_.FinishedSync(false);
        throw;
    } catch (const FileIOError& error) {
        GatherHookCalls::AgentLog("Gather::SyncSite caught FileIOError (" + std::to_string(far) +
                                  ") " + Text(error.uwhat()));
        // A file error fails the synchronisation like any other: left unfinished, the site would
        // keep the status of its last success and the schedule would not back off.
        site_.FinishedSync(false);
        return TransportStatus(TransportStatus::StatusSiteFileOperationError, error.uwhat());
    } catch (const FormatError& error) {
        GatherHookCalls::AgentLog("Gather::SyncSite caught DebuggableException (" +
                                  std::to_string(far) + ") " + Text(error.uwhat()));
        site_.FinishedSync(false);
        return TransportStatus(TransportStatus::StatusSiteFileOperationError, error.uwhat());
    } catch (const DebuggableException& error) {
        GatherHookCalls::AgentLog("Gather::SyncSite caught DebuggableException (" +
                                  std::to_string(far) + ") " + Text(error.uwhat()));
        site_.FinishedSync(false);
        return TransportStatus(TransportStatus::StatusUndefined);
    } catch (...) {
        GatherHookCalls::AgentLog("Gather::SyncSite: Unhandled exception (" + std::to_string(far) +
                                  ")");
        site_.FinishedSync(false);
        return TransportStatus(TransportStatus::StatusUndefined);
    }
}

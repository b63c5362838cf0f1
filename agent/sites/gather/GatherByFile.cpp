// File-by-file synchronisation: the cost estimate that sorts a list's entries into new and
// changed files, the downloads of what is not staged yet, and the merge of the staged files into
// the site folder and the message index.
#include "agent/sites/gather/Gather.h"

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/download/URLFetch.h"
#include "agent/net/relayio/HeaderHandler.h"
#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/sites/Site.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/gather/GatherHookCalls.h"
#include "agent/sites/gather/GatheredFiles.h"
#include "agent/sites/gather/SiteRevocations.h"
#include "agent/sites/notation/NotationHolder.h"
#include "agent/sites/notation/NotationStore.h"
#include "files/names/ContentFileTypes.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/FileRetry.h"

#include <sys/stat.h>

#include <limits>
#include <string>

namespace {

// File times compare in whole seconds, as the file system keeps them.
std::int64_t WholeSeconds(const Instant& time) {
    return FileItem::RoundToFileSystem(time).Microseconds() / 1000000;
}

bool SameFileTime(const Instant& a, const Instant& b) {
    return WholeSeconds(a) == WholeSeconds(b);
}

std::uint64_t ExpectedLocalSize(const STDFileItem& entry) {
    return (entry.Transform() == STDFileTransform::Plain()) ? entry.Size() : entry.StoredSize();
}

const std::vector<OpenSSLHashValue>& ExpectedHashes(const STDFileItem& entry) {
    return (entry.Transform() == STDFileTransform::Plain()) ? entry.Hashes() : entry.StoredHashes();
}

bool IsContentMessageFile(const FileLocation& location) {
    return ExtensionType(location.Name()) == AdviceFileTypes::Advice();
}

// Whatever is at the location; an item without status when nothing is.
FileItem LookUp(const FileLocation& location) {
    FileItem item;
    item.Lookup(location);
    return item;
}

std::string NameText(const FileName& name) {
    return UTF8ToStd(name.NameURef());
}

// Buffered notation writing for the length of a merge, switched off on every way out.
class NotationFileBufferedWrite {
public:
    NotationFileBufferedWrite() = default;
    NotationFileBufferedWrite(const NotationFileBufferedWrite&) = delete;
    NotationFileBufferedWrite& operator=(const NotationFileBufferedWrite&) = delete;
    ~NotationFileBufferedWrite() {
        if (on_) {
            try {
                StoredNotationFile::SetBufferedWrite(false);
            } catch (...) {
                // The store reports its own write failures; the merge's outcome stands.
            }
        }
    }
    void doit() {
        StoredNotationFile::SetBufferedWrite(true);
        on_ = true;
    }

private:
    bool on_ = false;
};

void FlushAt(std::uint32_t position) {
    if (position % 16 == 0) StoredNotationFile::FlushBufferedWrite();
}

} // namespace

namespace {

// A file operation of the merge failed (a full disk, a permission): the site's data is not at
// fault. The site keeps the version it had; the next synchronisation brings what is missing.
TransportStatus MergeFileError(int far, const UStringRef<UTF8>& text) {
    GatherHookCalls::AgentLog("Gather::SyncSiteByFile caught FileIOError (" + std::to_string(far) +
                              ") " + UTF8ToStd(text));
    return TransportStatus(TransportStatus::StatusSiteFileOperationError, text);
}

} // namespace

std::uint64_t Gather::SyncCost(unsigned long requests, unsigned long long bytes) {
    return bytes / cCostUnit * cCostWeight * requests;
}

std::uint64_t Gather::SyncSiteByFileCost(STDFileList& list, STDFileList& currentList,
                                         bool haveCurrentList, std::vector<STDFileItem>& newFiles,
                                         std::vector<STDFileItem>& changedFiles,
                                         AuthenticationHandler& auth) {
    newFiles.clear();
    changedFiles.clear();
    EVP_PKEY* key = auth.ClientCredentials().privateKey.Get();
    const bool masterActionSite = IsMasterActionSite(site_);
    const bool mailbox = site_.m_siteType.IsMailboxSite();
    unsigned long count = 0;
    unsigned long long bytes = 0;
    std::uint32_t walked = 0;
    for (STDFileLoop loop(list); loop.Unfinished(); ++loop) {
        if (++walked % 16 == 0) Balance();
        const STDFileItem& entry = *loop;
        if (masterActionSite && site_.m_omittedFiles.IsOmittedFile(entry.Name())) continue;
        const FileLocation local = StoragePath::LocalSiteFile(site_.m_siteFolder, entry.Name());
        if (StoragePath::IsReservedFileLocation(local)) continue;
        const FileItem localFile = LookUp(local);
        std::vector<STDFileItem>* queue = nullptr;
        if (!localFile.Info().Exists()) {
            entry.Decrypt(key);
            queue = &newFiles;
        } else {
            if (!localFile.IsFile()) continue;
            if (mailbox) {
                if (SameFileTime(entry.Modified(), localFile.ModificationTime())) continue;
                entry.Decrypt(key);
            }
            if (localFile.Info().Size() != ExpectedLocalSize(entry)) {
                queue = &changedFiles;
            } else {
                bool unchanged = false;
                if (haveCurrentList) {
                    if (&list == &currentList) {
                        unchanged = SameFileTime(entry.Modified(), localFile.ModificationTime());
                    } else if (const STDFileItem* old = currentList.LookupByName(entry.Name())) {
                        old->Decrypt(key);
                        const OpenSSLHashValue* oldHash = AllowableHashAlgorithms::ChooseBestHash(
                            hashAlgorithms_, ExpectedHashes(*old));
                        const OpenSSLHashValue* newHash = AllowableHashAlgorithms::ChooseBestHash(
                            hashAlgorithms_, ExpectedHashes(entry));
                        unchanged = ExpectedLocalSize(*old) == ExpectedLocalSize(entry) &&
                                    SameFileTime(old->Modified(), localFile.ModificationTime()) &&
                                    oldHash && newHash && *oldHash == *newHash;
                        if (unchanged && !SameFileTime(old->Modified(), entry.Modified())) {
                            try {
                                FileItem touched = localFile;
                                touched.SetModificationTimeWithRetry(
                                    FileItem::RoundToFileSystem(entry.Modified()));
                            } catch (const FileIOError&) {
                                // The file stays as it is; its content is right.
                            }
                        }
                    }
                }
                if (unchanged) continue;
                if (PostTransformFileValid(entry, localFile, hashAlgorithms_)) {
                    const FileLocation stage =
                        StoragePath::StageLocation(stageFolder_, entry.Name());
                    ForceCopyFileWithRetry(local, stage);
                    FileItem staged(stage);
                    staged.SetModificationTimeWithRetry(
                        FileItem::RoundToFileSystem(entry.Modified()));
                    continue;
                }
                queue = &changedFiles;
            }
        }
        queue->push_back(entry);
        if (!LookUp(StoragePath::StageLocation(stageFolder_, entry.Name())).Info().Exists()) {
            ++count;
            bytes += entry.Size();
        }
    }
    if (count >= list.Count()) return std::numeric_limits<std::uint64_t>::max();
    return SyncCost(count, bytes);
}

TransportStatus Gather::GetFilesNotInStaging(STDFileList&, std::vector<STDFileItem>& items,
                                             unsigned long long& bytes,
                                             const UStringRef<UTF8>& appName,
                                             AuthenticationHandler& auth, bool useRelayURLs) {
    std::uint32_t index = 0;
    for (const STDFileItem& item : items) {
        if (index++ % 16 == 0) Balance();
        const FileLocation stage = StoragePath::StageLocation(stageFolder_, item.Name());
        if (LookUp(stage).Info().Exists()) continue;
        SettingsDebugMessage("GetFilesNotInStaging: Attempt to download: " + NameText(item.Name()));
        CopiedURLPath urlUsed;
        TransportStatus status =
            GetSiteFile(item, stage, bytes, appName, auth, useRelayURLs, urlUsed);
        // A transfer that reports success but left no file is an incomplete file.
        if (status.GetSuccess() && !LookUp(stage).Info().Exists())
            status = TransportStatus::FileNotComplete(stage);
        if (!status.GetSuccess()) {
            try {
                DeleteFileWithRetry(stage);
            } catch (const FileIOError&) {
                // Nothing was there, or the next synchronisation meets it again.
            }
            if (!status.GetUserCanceled())
                GatherHookCalls::DownloadLog(site_, UTF8ToStd(urlUsed.UText()), stage, false);
            return status;
        }
        FileItem staged(stage);
        staged.SetModificationTimeWithRetry(FileItem::RoundToFileSystem(item.Modified()));
        GatherHookCalls::DownloadLog(site_, UTF8ToStd(urlUsed.UText()), stage, true);
    }
    return TransportStatus::Success();
}

TransportStatus Gather::GetSiteFile(const STDFileItem& item, const FileLocation& target,
                                    unsigned long long& bytes, const UStringRef<UTF8>& appName,
                                    AuthenticationHandler& auth, bool useRelayURLs,
                                    CopiedURLPath& urlUsed) {
    try {
        ForceNonexistenceWithRetry(target);
    } catch (...) {
        return TransportStatus(TransportStatus::StatusSiteFileOperationError);
    }
    HeaderHandler handler(appName);
    GatherHookCalls::Throttling(handler);
    std::string url;
    if (!localAddress_.Ref().IsEmpty()) {
        url = UTF8ToStd(localAddress_.Ref());
        if (useRelayURLs && !item.HAURLName().IsEmpty())
            url += UTF8ToStd(item.HAURLName());
        else
            url += UTF8ToStd(GetNameComponentFromURL(item.GetURL()).Ref());
    } else {
        url = UTF8ToStd(item.GetURL().UText());
    }
    urlUsed = CopiedURLPath(StdToUTF8Ref(url));
    const URL fetched(StdToUTF8Ref(url));
    TransportStatus status = Transfer(fetched, target, handler, auth, false, bytes);
    if (!status.GetSuccess()) return status;
    const FileItem file = LookUp(target);
    if (!file.Info().Exists() || file.Info().Size() != item.Size() ||
        !FileValid(item, file, hashAlgorithms_))
        return TransportStatus(TransportStatus::StatusChecksumError, target);
    return AgentTransformSiteFile(target, item, hashAlgorithms_);
}

TransportStatus Gather::SyncSiteByFile(STDFileList& list, bool& changed,
                                       const GatherConflictCheck& conflictCheck,
                                       const UStringRef<UTF8>& appName,
                                       const GatherRemovedCallback& removedCallback,
                                       AuthenticationHandler& auth, bool useRelayURLs,
                                       std::vector<STDFileItem>& newFiles,
                                       std::vector<STDFileItem>& changedFiles) {
    unsigned long long bytes = 0;
    TransportStatus status =
        GetFilesNotInStaging(list, newFiles, bytes, appName, auth, useRelayURLs);
    if (!status.GetSuccess()) return status;
    status = GetFilesNotInStaging(list, changedFiles, bytes, appName, auth, useRelayURLs);
    if (!status.GetSuccess()) return status;
    // The merge begins only with every file in place, so that it cannot stop half-way for a
    // file that is not there.
    for (const std::vector<STDFileItem>* items : {&newFiles, &changedFiles}) {
        for (const STDFileItem& item : *items) {
            const FileLocation stage = StoragePath::StageLocation(stageFolder_, item.Name());
            const FileItem staged = LookUp(stage);
            if (!staged.Info().Exists() || !S_ISREG(staged.Info().Mode()))
                return TransportStatus::FileNotComplete(stage);
        }
    }
    int far = 0;
    try {
        return SyncSiteByFileMerge(list, changed, conflictCheck, removedCallback, newFiles,
                                   changedFiles, far);
    } catch (const FileIOError& error) {
        return MergeFileError(far, error.uwhat());
    } catch (const MessageFileError& error) {
        // A content file whose reading or notations failed for a file operation, not for what
        // it holds.
        if (error.FromFileError()) return MergeFileError(far, error.uwhat());
        GatherHookCalls::AgentLog("Gather::SyncSiteByFile caught DebuggableException (" +
                                  std::to_string(far) + ") " + UTF8ToStd(error.uwhat()));
    } catch (const DebuggableException& error) {
        GatherHookCalls::AgentLog("Gather::SyncSiteByFile caught DebuggableException (" +
                                  std::to_string(far) + ") " + UTF8ToStd(error.uwhat()));
    } catch (...) {
        GatherHookCalls::AgentLog("Gather::SyncSiteByFile Unhandled exception (" +
                                  std::to_string(far) + ")");
    }
    return TransportStatus(TransportStatus::StatusSiteDataCorrupted);
}

TransportStatus Gather::SyncSiteByFileMerge(STDFileList& list, bool& changed,
                                            const GatherConflictCheck& conflictCheck,
                                            const GatherRemovedCallback& removedCallback,
                                            std::vector<STDFileItem>& newFiles,
                                            std::vector<STDFileItem>& changedFiles, int& far) {
    far = 1;
    std::vector<FileLocation> toRemove;
    std::uint32_t walked = 0;
    for (FileLoop loop(site_.m_siteFolder, U8(""), false); loop.Unfinished(); ++loop) {
        if (++walked % 16 == 0) Balance();
        if (!loop->IsFile()) continue;
        const FileLocation location = loop->Location();
        if (StoragePath::IsReservedFileLocation(location)) continue;
        if (!STDFileListFindFileNameInList(list, location.Name())) toRemove.push_back(location);
    }
    far = 2;
    // The processing-action call happens as the merge ends, whatever its outcome.
    bool processing = false;
    struct ProcessingCall {
        bool& processing;
        ~ProcessingCall() {
            if (processing) GatherHookCalls::SetProcessingAction();
        }
    } processingCall{processing};
    if (conflictCheck) {
        TransportStatus conflict = conflictCheck(list, site_, processing);
        if (!conflict.GetSuccess()) return conflict;
    }

    far = 3;
    NotationHolder holder;
    std::uint32_t item = 0;
    for (const FileLocation& location : toRemove) {
        if (item++ % 256 == 0) Balance();
        if (!IsContentMessageFile(location)) continue;
        if (MessageFile* file = site_.FindMessageFile(location)) holder.PrepareToDelete(*file);
    }
    item = 0;
    for (const STDFileItem& entry : changedFiles) {
        if (item++ % 256 == 0) Balance();
        const FileLocation local = StoragePath::LocalSiteFile(site_.m_siteFolder, entry.Name());
        if (MessageFile* file = site_.FindMessageFile(local)) holder.Add(*file);
    }
    holder.Commit();
    NotationFileBufferedWrite buffered;
    buffered.doit();

    far = 4;
    if (!toRemove.empty()) {
        GatherHookCalls::SiteLog(site_, "Gather::SyncSiteByFile deleting files - count: " +
                                            std::to_string(toRemove.size()));
        std::uint32_t position = 0;
        for (const FileLocation& location : toRemove) {
            const std::string name = NameText(location.Name());
            if (MessageFile* file = site_.FindMessageFile(location)) {
                SettingsDebugMessage("Gather removing deleted file of " + name);
                GatherHookCalls::StopIdle();
                adviceList_.Problematic(*file, false);
                if (file->IsOpen()) file->RealClose();
                changed = true;
                GatherHookCalls::StartIdle();
            } else if (IsContentMessageFile(location)) {
                if (MessageFile* added = site_.AddMessageFile(location)) {
                    if (site_.m_evaluate) {
                        GatherHookCalls::StopIdle();
                        GatherHookCalls::StartIdle();
                    }
                    added->SetUnprocessed(true);
                    SettingsDebugMessage("Gather merging to new " + name);
                    added->SetFileMissing(false);
                    FlushAt(position);
                    try {
                        GatherHookCalls::ReadAdviceFile(holder, adviceList_, *added);
                    } catch (...) {
                        GatherHookCalls::SiteLog(site_,
                                                 "Gather::SyncSiteByFile error merging data file "
                                                 "problematic " +
                                                     name);
                        GatherHookCalls::StopIdle();
                        adviceList_.Problematic(*added, false);
                        throw;
                    }
                    changed = true;
                }
            }
            DeleteFileWithRetry(location);
            ++position;
        }
    }
    toRemove.clear();

    far = 5;
    if (!changedFiles.empty()) {
        GatherHookCalls::SiteLog(site_, "Gather::SyncSiteByFile merging files - count: " +
                                            std::to_string(changedFiles.size()));
        std::uint32_t position = 0;
        for (const STDFileItem& entry : changedFiles) {
            const FileLocation local = StoragePath::LocalSiteFile(site_.m_siteFolder, entry.Name());
            const FileLocation stage = StoragePath::StageLocation(stageFolder_, entry.Name());
            MessageFile* file = site_.FindMessageFile(local);
            if (file) {
                changed = true;
                GatherHookCalls::StopIdle();
                file->SetUnprocessed(true);
                if (file->IsOpen()) file->RealClose();
                GatherHookCalls::StartIdle();
            }
            ForceMoveFileWithRetry(stage, local);
            if (file) {
                SettingsDebugMessage("Gather merging changes from file");
                adviceList_.Problematic(*file, false);
                file->SetFileMissing(false);
                file->SetSideLined(false);
                file->ResetEvaluationPeriod();
                FlushAt(position);
                try {
                    GatherHookCalls::ReadAdviceFile(holder, adviceList_, *file);
                } catch (...) {
                    GatherHookCalls::SiteLog(
                        site_, "Gather::SyncSiteByFile error merging data problematic " +
                                   NameText(entry.Name()));
                    GatherHookCalls::StopIdle();
                    adviceList_.Problematic(*file, false);
                    throw;
                }
            }
            ++position;
        }
    }
    changedFiles.clear();

    far = 6;
    if (!newFiles.empty()) {
        GatherHookCalls::SiteLog(site_, "Gather::SyncSiteByFile adding files - count: " +
                                            std::to_string(newFiles.size()));
        std::uint32_t position = 0;
        for (const STDFileItem& entry : newFiles) {
            const FileLocation local = StoragePath::LocalSiteFile(site_.m_siteFolder, entry.Name());
            const FileLocation stage = StoragePath::StageLocation(stageFolder_, entry.Name());
            ForceMoveFileWithRetry(stage, local);
            if (LookUp(local).Info().Exists() && IsContentMessageFile(local)) {
                if (MessageFile* file = site_.AddMessageFile(local)) {
                    changed = true;
                    if (site_.m_evaluate) {
                        GatherHookCalls::StopIdle();
                        GatherHookCalls::StartIdle();
                    }
                    file->SetUnprocessed(true);
                    SettingsDebugMessage("Gather adding new file " + NameText(entry.Name()));
                    file->SetFileMissing(false);
                    FlushAt(position);
                    try {
                        GatherHookCalls::ReadAdviceFile(holder, adviceList_, *file);
                    } catch (...) {
                        GatherHookCalls::SiteLog(site_,
                                                 "Gather::SyncSiteByFile error merging data2 "
                                                 "problematic " +
                                                     NameText(entry.Name()));
                        GatherHookCalls::StopIdle();
                        adviceList_.Problematic(*file, false);
                        throw;
                    }
                }
            }
            ++position;
        }
    }
    newFiles.clear();

    far = 7;
    StoredNotationFile::FlushBufferedWrite();
    holder.TransferRemaining(StoragePath::GetSiteDeletedStoreLocation(site_.m_name.Ref()),
                             [&](std::uint64_t id, MessageFileOwner&) {
                                 if (removedCallback) removedCallback(id, site_);
                             });
    if (changed) GatherHookCalls::UpdateSite(site_);
    Balance();
    return TransportStatus::Success();
}

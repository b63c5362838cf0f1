// Gather: one synchronisation of a subscribed site with its relay. It is made on the caller's
// stack for the site that is due and brings the site's stage folder, and then its site folder,
// up to the version that the relay offers. SyncSite asks the relay for the site's directory (the
// signed file list), checks the new list against the masthead's keys and the version the agent
// holds, brings the content by the difference archive, the full archive or file by file
// (whichever costs least), unpacks and checks everything in the stage folder, and merges the
// staged files into the site folder and the message index; the outcome is a TransportStatus.
// Everything runs on the calling thread; each transfer runs on a transport worker while the
// caller waits. What it takes from the layers above comes through SiteGatherHooks; debug lines go
// to the settings layer's debug sink.
#pragma once

#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/net/http/status/TransportStatus.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/filelocation/FileName.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AdviceList;
class AuthenticationHandler;
class DataReader;
class DirectoryHeaderHandler;
class FileItem;
class HeaderHandler;
class DataReceiver;
class FileReader;
class HashAlgorithms;
class STDFileItem;
class STDFileList;
class SignatureSet;
class Site;

// The check that a list's actions do not conflict with what runs; it may set the flag that asks
// for the processing-action call at the end of the merge.
using GatherConflictCheck =
    std::function<TransportStatus(const STDFileList& list, Site& site, bool& processing)>;
// Told each message id whose notation moved to the site's deleted store.
using GatherRemovedCallback = std::function<void(std::uint64_t id, Site& site)>;

class Gather {
public:
    // The file name inside the stage folder under which an archive is downloaded.
    static constexpr std::string_view cTempUpdateFilename = "__TempUpdateFilename";
    static constexpr std::uint64_t cCostUnit = 4096;
    static constexpr std::uint64_t cCostWeight = 3;

    Gather(AdviceList& adviceList, Site& site, const HashAlgorithms& hashAlgorithms);
    Gather(const Gather&) = delete;
    Gather& operator=(const Gather&) = delete;

    // Tests: sees each transfer's URL and outcome and returns the outcome to go on with (a
    // hung socket cannot be brought about in a test's time). Unset, outcomes stand.
    using TransferSeam = std::function<TransportStatus(const URL& url, TransportStatus status)>;
    static void SetTransferSeamForTests(TransferSeam seam);

    // ---- Site synchronisation ----
    TransportStatus SyncSite(const GatherConflictCheck& conflictCheck,
                             const UStringRef<UTF8>& appName,
                             const GatherRemovedCallback& removedCallback,
                             const FileLocation& mastheadLocation, const URLPath& gatherURL,
                             bool brokenUrls, AuthenticationHandler& auth);
    // Deletes the target, then fetches the directory into it; a hung socket asks the agent to
    // stop.
    TransportStatus GetSiteDirectory(const URL& url, const FileLocation& target,
                                     DirectoryHeaderHandler& handler, AuthenticationHandler& auth);
    TransportStatus SyncSiteFull(STDFileList& newList, const UStringRef<UTF8>& appName,
                                 const URL& archiveURL, AuthenticationHandler& auth);
    TransportStatus SyncSiteDiff(STDFileList& newList, const UStringRef<UTF8>& appName,
                                 const URL& archiveURL, AuthenticationHandler& auth);
    // (bytes / 4096, rounded down) x 3 x requests.
    static std::uint64_t SyncCost(unsigned long requests, unsigned long long bytes);
    // Deletes the staged files that no entry of the list accounts for, or that fail its check.
    void CleanupSite(STDFileList& list, AuthenticationHandler& auth);
    bool AlreadyStaged(const FileItem& file, STDFileList& list, AuthenticationHandler& auth);

    // ---- File-by-file synchronisation ----
    // Sorts the entries that need content into new files (no local file) and changed files, and
    // returns the cost of fetching the ones not yet staged one by one.
    std::uint64_t SyncSiteByFileCost(STDFileList& list, STDFileList& currentList,
                                     bool haveCurrentList, std::vector<STDFileItem>& newFiles,
                                     std::vector<STDFileItem>& changedFiles,
                                     AuthenticationHandler& auth);
    TransportStatus GetFilesNotInStaging(STDFileList& list, std::vector<STDFileItem>& items,
                                         unsigned long long& bytes, const UStringRef<UTF8>& appName,
                                         AuthenticationHandler& auth, bool useRelayURLs);
    TransportStatus GetSiteFile(const STDFileItem& item, const FileLocation& target,
                                unsigned long long& bytes, const UStringRef<UTF8>& appName,
                                AuthenticationHandler& auth, bool useRelayURLs,
                                CopiedURLPath& urlUsed);
    // Downloads what is not staged, then, once every staged file is there (else code 18),
    // applies them to the site folder and the message index. A file error of the merge is code
    // 15 with the error's text; any other failure of the merge is code 26.
    TransportStatus
    SyncSiteByFile(STDFileList& list, bool& changed, const GatherConflictCheck& conflictCheck,
                   const UStringRef<UTF8>& appName, const GatherRemovedCallback& removedCallback,
                   AuthenticationHandler& auth, bool useRelayURLs,
                   std::vector<STDFileItem>& newFiles, std::vector<STDFileItem>& changedFiles);
    UStringRef<UTF8> LocalAddress() const { return localAddress_.Ref(); }

    // ---- Archives ----
    // Unpacks the full-site archive into the stage folder. Only files that the list names, with
    // the size it gives and a content that matches its best allowed hash, stay; they take the
    // list's modification time. An entry whose name is not a plain file name of the stage folder
    // after its first path component is removed, or that the list does not name, or names with
    // another size, is read past without a file being made. Throws FileStartingBytesNotRecognized,
    // FormatError, NoMoreData, ZlibException or the date parser's error for a damaged archive;
    // a failure while one entry's content is written leaves only that entry out.
    void ExtractFiles(const FileLocation& archive, const STDFileList& list) const;
    // The same for a differential archive: an entry named "__dif_" and a file's name carries a
    // difference stream applied to that file in `oldFolder`; any other entry carries a whole
    // file. Only the 4-byte size form is accepted.
    void ApplyDiffFile(const FileLocation& archive, const FileLocation& oldFolder,
                       const STDFileList& list) const;

    // The entry named by the location's last name when the location lies directly in the site's
    // stage folder; null otherwise.
    static const STDFileItem* STDFileListFindFileLocationOnStage(const STDFileList& list,
                                                                 const Site& site,
                                                                 const FileLocation& location);
    // The list's entry of that name (names compare without case), or null.
    static const STDFileItem* STDFileListFindFileNameInList(const STDFileList& list,
                                                            const FileName& name);

    // Reads the masthead at the location as an enterprise or action-site masthead; `keys`
    // receives its authorised signers. Throws what reading and verifying the masthead throws.
    static void ReadMastheadKeys(const FileLocation& masthead, SignatureSet& keys);
    // The policy under which the site's file lists are read, with the masthead's keys (borrowed:
    // they must outlive the policy's use): the custom-site policy for a custom site, the file-list
    // policy for any other (with the site's tag as intended site for the mailbox site), ignoring
    // certificate time errors.
    static std::unique_ptr<PKCS7SignaturePolicy> FileListPolicy(const Site& site,
                                                                const SignatureSet& keys);

    // Reads the site's current file list afresh, verified under the masthead at the location,
    // and checks its site-level relevance (CheckSTDFileListRelevance). True when the relevance
    // changed, was not known, or anything failed.
    bool CheckChangedSiteRelevance(const FileLocation& mastheadLocation);

private:
    // Every transfer of a synchronisation: a directory, an archive or one file.
    TransportStatus Transfer(const URL& url, const FileLocation& target, HeaderHandler& handler,
                             AuthenticationHandler& auth, bool directory,
                             unsigned long long& bytes);
    TransportStatus GetArchive(const UStringRef<UTF8>& appName, const URL& archiveURL,
                               AuthenticationHandler& auth, const FileLocation& target);
    TransportStatus SyncSiteByFileMerge(STDFileList& list, bool& changed,
                                        const GatherConflictCheck& conflictCheck,
                                        const GatherRemovedCallback& removedCallback,
                                        std::vector<STDFileItem>& newFiles,
                                        std::vector<STDFileItem>& changedFiles, int& far);

    enum class ArchiveKind { full, differential };
    void ExtractArchive(const FileLocation& archive, const FileLocation* oldFolder,
                        const STDFileList& list, ArchiveKind kind) const;
    void Balance() const;
    // The conditioned name of an archive entry as UTF-8: converted from the local set when it
    // lacks the UTF-8 mark and the installed transcoding set-up asks for it (SiteGatherHooks; its
    // outcome is not examined).
    std::string StageName(const UStringRef<UTF8>& conditioned, bool utf8Name) const;

    AdviceList& adviceList_;
    Site& site_;
    const HashAlgorithms& hashAlgorithms_;
    FileLocation currentListLocation_;
    FileLocation newListLocation_;
    FileLocation stageFolder_;
    CopiedUString<UTF8> localAddress_;
};

// Whether a transfer is to stop: the installed stop check.
bool GatherStopped();
// The text of the URL after its last "/"; the whole text when it has none.
AutoUString<UTF8> GetNameComponentFromURL(const URL& url);
// The time and random parameters of a directory request.
AutoUString<UTF8> GetRandomQuery(const Site& site, bool brokenUrls);

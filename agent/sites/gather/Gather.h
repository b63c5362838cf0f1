// Gather: one synchronisation of a subscribed site with the version its relay offers. It is made
// on the caller's stack for the site that is due. SyncSite asks the relay for the site's
// directory (the signed file list), checks the new list against the masthead's keys and the
// version the agent holds, brings the content by the difference archive, the full archive or
// file by file (whichever costs least), unpacks and checks everything in the site's stage folder,
// and merges the staged files into the site folder and the message index. The outcome is a
// TransportStatus.
//
// Everything runs on the calling thread; each transfer runs on a transport worker while the
// caller waits. The services above the sites (stop requests, the agent log, throttling settings,
// background evaluation, the content merge receiver) are reached through GatherServices, which
// the agent's start-up installs; unset, each does nothing. Debug lines go to the settings layer's
// debug sink.
#pragma once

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
#include <string>
#include <string_view>
#include <vector>

class AdviceList;
class AuthenticationHandler;
class CpuBudget;
class DirectoryHeaderHandler;
class FileItem;
class HashAlgorithms;
class HeaderHandler;
class InspectorTranscodeContext;
class MessageFile;
class NotationHolder;
class STDFileItem;
class STDFileList;
class Site;

// What a synchronisation takes from the layers above the sites.
struct GatherServices {
    // Whether the control manager has a stop request; transfers end early when it has.
    std::function<bool()> stopped;
    // Asks the control manager to stop the agent for the reason given (31 after a hung socket).
    std::function<void(std::uint32_t reason)> stopRequest;
    // The agent log: a plain entry and an entry under the site's heading.
    std::function<void(std::string_view text)> agentLog;
    std::function<void(const Site& site, std::string_view text)> siteLog;
    // "Downloaded '{url}' as '{name}'" (ok) or "Failed downloading '{url}' as '{name}'".
    std::function<void(const Site& site, std::string_view url, const FileLocation& file, bool ok)>
        downloadLog;
    // Fills the throttling settings of a transfer's handler from the agent's options.
    std::function<void(HeaderHandler& handler)> throttling;
    // Pauses and resumes background evaluation around a change of a content file.
    std::function<void()> stopIdle;
    std::function<void()> startIdle;
    // Reads a content file into the message index through the content merge receiver, which
    // carries its notations over from the holder. Unset, nothing is read.
    std::function<void(NotationHolder& holder, AdviceList& list, MessageFile& file)>
        readAdviceFile;
    // Called as a merge ends when the conflict check asked for it.
    std::function<void()> setProcessingAction;
    // Tells the user interface that the site's content changed.
    std::function<void(Site& site)> updateSite;
};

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

    static void SetServices(GatherServices services);
    static const GatherServices& Services();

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

    // ---- File-by-file synchronisation ----
    // Sorts the entries that need content into new files (no local file) and changed files, and
    // returns the cost of fetching the ones not yet staged one by one.
    std::uint64_t SyncSiteByFileCost(STDFileList& list, STDFileList& currentList,
                                     bool haveCurrentList, std::vector<STDFileItem>& newFiles,
                                     std::vector<STDFileItem>& changedFiles,
                                     AuthenticationHandler& auth);
    TransportStatus GetFilesNotInStaging(STDFileList& list, std::vector<STDFileItem>& items,
                                         unsigned long long& bytes,
                                         const UStringRef<UTF8>& appName,
                                         AuthenticationHandler& auth, bool useRelayURLs);
    TransportStatus GetSiteFile(const STDFileItem& item, const FileLocation& target,
                                unsigned long long& bytes, const UStringRef<UTF8>& appName,
                                AuthenticationHandler& auth, bool useRelayURLs,
                                CopiedURLPath& urlUsed);
    // Downloads what is not staged, then applies the staged files to the site folder and the
    // message index; any failure of the merge itself is code 26.
    TransportStatus SyncSiteByFile(STDFileList& list, bool& changed,
                                   const GatherConflictCheck& conflictCheck,
                                   const UStringRef<UTF8>& appName,
                                   const GatherRemovedCallback& removedCallback,
                                   AuthenticationHandler& auth, bool useRelayURLs,
                                   std::vector<STDFileItem>& newFiles,
                                   std::vector<STDFileItem>& changedFiles);

    UStringRef<UTF8> LocalAddress() const { return localAddress_.Ref(); }

    // The agent's processor budget, balanced between the stages and inside long loops; null for
    // none.
    CpuBudget* cpuBudget = nullptr;
    // The agent's transcoding set-up: of archive names without the UTF-8 mark, and of the lists
    // read. Null: names are used as they stand.
    const InspectorTranscodeContext* transcodeContext = nullptr;

private:
    enum class ArchiveKind { full, differential };
    void ExtractArchive(const FileLocation& archive, const FileLocation* oldFolder,
                        const STDFileList& list, ArchiveKind kind) const;
    void Balance() const;
    // The conditioned name of an archive entry as UTF-8: converted from the local set when it
    // lacks the UTF-8 mark and the transcoding set-up asks for it (its outcome is not examined).
    std::string StageName(const UStringRef<UTF8>& conditioned, bool utf8Name) const;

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

    AdviceList& adviceList_;
    Site& site_;
    const HashAlgorithms& hashAlgorithms_;
    FileLocation currentListLocation_;
    FileLocation newListLocation_;
    FileLocation stageFolder_;
    CopiedUString<UTF8> localAddress_;
};

// Whether a transfer is to stop: the services' stop check.
bool GatherStopped();
// The text of the URL after its last "/"; the whole text when it has none.
AutoUString<UTF8> GetNameComponentFromURL(const URL& url);
// The time and random parameters of a directory request.
AutoUString<UTF8> GetRandomQuery(const Site& site, bool brokenUrls);

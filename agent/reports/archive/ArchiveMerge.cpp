// Hashes of collected copies, the merge of a delivered archive and the pruning of "Last".
#include "agent/reports/archive/ArchiveMerge.h"

#include "agent/control/log/EMsg.h"
#include "agent/sites/filelist/ReadSTDFileList.h"
#include "agent/sites/filelist/STDFileList.h"
#include "files/storage/ClientFileRetryLog.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/HashSet.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/FileRetry.h"

#include <exception>

ArchiveState archiveState = Idle;

bool GetHashes(const std::vector<std::string>& algorithmNames, const FileLocation& file,
               std::vector<OpenSSLHashValue>& hashes) {
    HashAlgorithmSet algorithms;
    for (const std::string& name : algorithmNames) {
        algorithms.Insert(LookupHashAlgorithmNID(StdToUTF8Ref(name)));
    }
    HashSet digests;
    HashFile(file, algorithms, digests);
    for (const std::int32_t nid : {nidSHA1, nidSHA256}) {
        if (const OpenSSLHashReceiver* digest = digests.Get(nid)) hashes.push_back(digest->Value());
    }
    return true;
}

void ArchiveCleanupFolder(const FileLocation& folder) {
    try {
        const FileLocation index = folder.Child(U8("Index.txt"));
        if (!HoldsEntry(folder, true) || !HoldsEntry(index, false)) return;
        STDFileList listed(ClientFilesOnly, nullptr);
        ReadSTDFileList(index, 0, listed, nullptr);
        for (FileLoop loop(folder, U8(""), false); loop.Unfinished(); ++loop) {
            const FileName name = loop->Location().Name();
            if (!loop->IsFile() || ArchivedReservedName(name.NameURef()) ||
                listed.LookupByName(name)) {
                continue;
            }
            ForceNonexistenceWithRetry(loop->Location(), ClientFileRetryLog::The());
        }
    } catch (const std::exception&) {
    }
}

void Resolve(const ArchiveFolders& folders) {
    try {
        if (!HoldsEntry(folders.nextIndex, false)) {
            archiveState = Idle;
            return;
        }
        DebugMessage("ArchiveManager: Resolve: merging next into last");
        for (FileLoop loop(folders.next, U8(""), false); loop.Unfinished(); ++loop) {
            const FileName name = loop->Location().Name();
            if (!loop->IsFile() || ArchivedReservedName(name.NameURef())) continue;
            ForceMoveFileWithRetry(loop->Location(), folders.last.Child(name.NameURef()),
                                   ClientFileRetryLog::The());
        }
        ForceCopyFileWithRetry(folders.nextIndex, folders.lastIndex);
        ArchiveCleanupFolder(folders.last);
        ForceNonexistenceWithRetry(folders.nextIndex, ClientFileRetryLog::The());
    } catch (const std::exception&) {
        DebugMessage("ArchiveManager: Resolve: error, clearing archive");
        folders.CleanArchive();
    }
    archiveState = Idle;
}

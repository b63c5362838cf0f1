// Gather: one synchronisation of a subscribed site with its relay. It is made on the caller's
// stack for the site that is due and brings the site's stage folder, and then its site folder,
// up to the version that the relay offers. This header holds the job's state and the steps that
// unpack what arrived into the stage folder: the full-site archive and the differential archive.
#pragma once

#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/filelocation/FileName.h"
#include "foundation/text/strings/CopiedUString.h"

#include <memory>
#include <string>

class AdviceList;
class DataReader;
class DataReceiver;
class FileReader;
class HashAlgorithms;
class STDFileItem;
class STDFileList;
class SignatureSet;
class Site;

class Gather {
public:
    Gather(AdviceList& adviceList, Site& site, const HashAlgorithms& hashAlgorithms);
    Gather(const Gather&) = delete;
    Gather& operator=(const Gather&) = delete;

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

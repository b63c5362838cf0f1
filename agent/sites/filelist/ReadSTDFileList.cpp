// Reading site file list files into lists, and checking a stored list against a masthead.
#include "agent/sites/filelist/ReadSTDFileList.h"

#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/filelist/FileListReader.h"
#include "agent/sites/filelist/FileListSignaturePolicy.h"
#include "agent/sites/filelist/STDFileListMaker.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "agent/sites/masthead/ReadMasthead.h"

#include <exception>

namespace {

// Feeds file lists from disk into an STDFileList by handing ReadFileList a receiver that an
// STDFileListMaker builds around the caller's list. The overloads differ in what they pass along:
// a signature policy, a header set to fill, a budget. ValidFileList puts the pieces in sequence:
// the masthead yields signatures, these become the keys of a file-list policy, and the list is
// read under that policy.
std::uint32_t Version32(unsigned long version) {
    return static_cast<std::uint32_t>(version);
}

} // namespace

void ReadSTDFileList(const FileLocation& file, unsigned long version, STDFileList& list,
                     const SignatureAcceptancePolicy& policy,
                     const InspectorTranscodeContext* context, CpuBudget* budget) {
    STDFileListMaker maker;
    ReadFileList(file, maker(Version32(version), list), policy, context, budget);
}

void ReadSTDFileList(const FileLocation& file, unsigned long version, STDFileList& list,
                     const SignatureAcceptancePolicy& policy, FileListHeaderSet& headers,
                     const InspectorTranscodeContext* context) {
    STDFileListMaker maker;
    // The null budget means that this read runs without one.
    ReadFileList(file, maker(Version32(version), list, headers), policy, context, nullptr);
}

void ReadSTDFileList(const FileLocation& file, unsigned long version, STDFileList& list,
                     const InspectorTranscodeContext* context) {
    STDFileListMaker maker;
    // Without a policy argument this picks the ReadFileList overload that checks no signature, so
    // the caller must have another reason to accept the file.
    ReadFileList(file, maker(Version32(version), list), context);
}

void ReadSTDFileList(const FileLocation& file, unsigned long version, STDFileList& list,
                     FileListHeaderSet& headers, const InspectorTranscodeContext* context) {
    STDFileListMaker maker;
    ReadFileList(file, maker(Version32(version), list, headers), context);
}

bool ValidFileList(const FileLocation& masthead, const FileLocation& fileList) {
    try {
        MastheadHeaderSet headers;
        MastheadHeaderSetMaker headerMaker;
        MastheadSignaturePolicy mastheadPolicy;
        // Declared before the file-list policy and so destroyed after it: SetKeys keeps the
        // address of the set it is given.
        SignatureSet signatures;
        IgnoredMastheadBody body;
        ReadMasthead(masthead, headerMaker(headers, 2), body, signatures,
                     mastheadPolicy(headers, MastheadTypeSet::EnterpriseAndActionSites()));
        // The list is only a place to read into and is dropped at the end; what counts is whether
        // reading throws.
        STDFileList list(ClientFilesOnly, nullptr);
        // The site is treated as an action site without an operator, so past the certificate check
        // only a chain of three or an administrator is accepted. The action-authorisation
        // attribute is not checked.
        FileListSignaturePolicy policy(true, 0, false, false, "");
        policy.SetKeys(signatures);
        policy.IgnoreTimeErrors();
        ReadSTDFileList(fileList, 0, list, policy, nullptr, nullptr);
        return true;
    } catch (const std::exception&) {
        // An unreadable masthead and a badly signed list give the same answer; the caller cannot
        // tell them apart.
        return false;
    }
}

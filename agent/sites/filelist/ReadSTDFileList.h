// Reading a site file list file into an STDFileList, with or without checking its signature,
// and ValidFileList, which tells whether a stored file list is signed as the site that a
// masthead describes requires. The list is filled only once the whole file has been read (and
// its signatures checked), so a failure leaves it as it was.
#pragma once

#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/sites/filelist/FileListHeaderSet.h"
#include "agent/sites/filelist/STDFileList.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/fileutil/CpuBudget.h"

class InspectorTranscodeContext;

// `version` is the site version the caller has (0: none); it chooses the difference URL. The
// context and the budget may be null.
void ReadSTDFileList(const FileLocation& file, unsigned long version, STDFileList& list,
                     const SignatureAcceptancePolicy& policy,
                     const InspectorTranscodeContext* context, CpuBudget* budget);
// The same without a budget, also copying the list's header set into `headers`.
void ReadSTDFileList(const FileLocation& file, unsigned long version, STDFileList& list,
                     const SignatureAcceptancePolicy& policy, FileListHeaderSet& headers,
                     const InspectorTranscodeContext* context);
// Without any signature check.
void ReadSTDFileList(const FileLocation& file, unsigned long version, STDFileList& list,
                     const InspectorTranscodeContext* context);
void ReadSTDFileList(const FileLocation& file, unsigned long version, STDFileList& list,
                     FileListHeaderSet& headers, const InspectorTranscodeContext* context);

// True when the file list is signed by the owner of the site the masthead describes (or by a
// signer the owner certified with the standing an action site requires); certificate times are
// not held against it. False on any failure, never an exception.
bool ValidFileList(const FileLocation& masthead, const FileLocation& fileList);

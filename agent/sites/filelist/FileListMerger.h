// FileListMerger: folds the leaf lists of one file list file, in the order they are read, into
// one list with one header set. Each leaf carries its source versions, a many-part version with
// one counter per source of changes; each entry its creation and modification versions. From
// these the merger decides which copy of a file survives and which files are gone:
//
// - an entry whose modification the leaf does not cover, or whose creation is newer than its
//   modification, is dropped;
// - a file both the merged list and the leaf name keeps the merged copy or takes the leaf's, by
//   which of the two knew the other's state;
// - a merged entry the leaf does not list is removed when the leaf strictly covers its
//   modification (the leaf knew that state and no longer lists it).
//
// The merged entries are ordered by name without case. The merged headers are the first leaf's,
// with the part-wise maximum of all source versions and the "version" of the last leaf that was
// not older than the merged list.
#pragma once

#include "agent/sites/filelist/FileListHeaderSet.h"
#include "agent/sites/filelist/FileListReceiver.h"
#include "agent/sites/filelist/STDFileItem.h"
#include "foundation/text/versions/ManyVersion.h"

#include <vector>

// Whether a's name orders before b's, compared without case.
bool FileItemNameIsLess(const STDFileItem& a, const STDFileItem& b);

class FileListMerger : public FileListReceiver {
public:
    FileListMerger() = default;

    // Forgets everything: a new file begins.
    void Reset();
    // The receiver of the next leaf: the merger itself.
    FileListReceiver& StartLeafList() { return *this; }

    void Start(const FileListHeaderSet& headers) override;
    void ReceiveFileListEntry(const STDFileItem& item) override;
    void ReceiveEnd() override;

    // Hands the merged list to `receiver`: Start, every entry in order, ReceiveEnd. Throws
    // BadFileListEntry, delivering nothing, when two entries of files the agent keeps have the
    // same name.
    void PutMergedFileList(FileListReceiver& receiver) const;

private:
    void RequireDistinctFileNames() const;
    // The previous entry of the same name, or null.
    const STDFileItem* PreviousNamed(const STDFileItem& item) const;

    ManyVersion mergedVersions_;
    ManyVersion leafVersions_;
    bool leafNotOlder_ = false;
    FileListHeaderSet mergedHeaders_;
    std::vector<STDFileItem> previous_;
    std::vector<STDFileItem> merged_;
};

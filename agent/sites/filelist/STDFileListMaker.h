// STDFileListMaker: the FileListReceiver that fills an STDFileList from a reader: the list's
// header values from the header set (the difference URL chosen for the caller's current site
// version), then every entry through the list's AddItem; optionally a copy of the header set
// for the caller.
#pragma once

#include "agent/sites/filelist/FileListHeaderSet.h"
#include "agent/sites/filelist/FileListReceiver.h"
#include "agent/sites/filelist/STDFileList.h"

#include <cstdint>

class STDFileListMaker : public FileListReceiver {
public:
    STDFileListMaker() = default;

    FileListReceiver& operator()(std::uint32_t currentVersion, STDFileList& list);
    // The same, and the headers are copied into `headers` as well.
    FileListReceiver& operator()(std::uint32_t currentVersion, STDFileList& list,
                                 FileListHeaderSet& headers);

    void Start(const FileListHeaderSet& headers) override;
    void ReceiveFileListEntry(const STDFileItem& item) override { list_->AddItem(item); }
    // optional: each entry was added to the list as it came, so the list is complete without a
    // closing step
    void ReceiveEnd() override {}

    // Resets `list` and fills its header values from `headers`.
    static void SetHeaderInformation(const FileListHeaderSet& headers, unsigned long currentVersion,
                                     STDFileList& list);

private:
    STDFileList* list_ = nullptr;
    FileListHeaderSet* headerCopy_ = nullptr;
    std::uint32_t currentVersion_ = 0;
};

// The receivers of a site file list as a reader delivers it: one Start with the list's header
// set, one ReceiveFileListEntry per entry, one ReceiveEnd.
#pragma once

#include "agent/sites/filelist/FileListHeaderSet.h"
#include "agent/sites/filelist/STDFileItem.h"

class FileListEntryReceiver {
public:
    virtual ~FileListEntryReceiver() = default;
    virtual void ReceiveFileListEntry(const STDFileItem& item) = 0;
};

class FileListReceiver : public FileListEntryReceiver {
public:
    virtual void Start(const FileListHeaderSet& headers) = 0;
    virtual void ReceiveEnd() = 0;
};

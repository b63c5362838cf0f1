// Filling a site file list from what a reader delivers.
#include "agent/sites/filelist/STDFileListMaker.h"

// The maker returns itself as the receiver and keeps only a pointer to the list, so both must
// outlive the reading. A second call redirects the same maker to another list.
FileListReceiver& STDFileListMaker::operator()(std::uint32_t currentVersion, STDFileList& list) {
    list_ = &list;
    // Forgets the copy target of an earlier use; otherwise Start would write into that caller's
    // header set.
    headerCopy_ = nullptr;
    currentVersion_ = currentVersion;
    return *this;
}

FileListReceiver& STDFileListMaker::operator()(std::uint32_t currentVersion, STDFileList& list,
                                               FileListHeaderSet& headers) {
    (*this)(currentVersion, list);
    // Must follow the call above, which sets this pointer to null.
    headerCopy_ = &headers;
    return *this;
}

void STDFileListMaker::Start(const FileListHeaderSet& headers) {
    if (headerCopy_ != nullptr) *headerCopy_ = headers;
    SetHeaderInformation(headers, currentVersion_, *list_);
}

void STDFileListMaker::SetHeaderInformation(const FileListHeaderSet& headers,
                                            unsigned long currentVersion, STDFileList& list) {
    // Comes first because Reset would wipe values set before it, and because the epoch below is
    // set only on condition.
    list.Reset();
    list.SetFullSiteURL(headers.FullSiteURL());
    list.SetFullSiteSize(headers.FullSiteSize());
    list.SetRelevance(headers.Relevance());
    list.SetVersion(headers.Version());
    list.SetSourceVersions(headers.SourceVersions());
    list.SetDiffURL(headers.SiteDifferenceURL(currentVersion));
    list.SetUniqueId(headers.UniqueId());
    if (headers.UseActionSiteEpochFlag()) list.SetActionSiteEpoch(headers.ActionSiteEpoch());
    list.SetDisplayName(headers.DisplayName());
}

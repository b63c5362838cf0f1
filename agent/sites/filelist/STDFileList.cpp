// The site file list in memory: keeping items by kind, and finding them.
#include "agent/sites/filelist/STDFileList.h"

#include "agent/sites/GatherURLs.h"
#include "agent/sites/filelist/FileListErrors.h"
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/text/textops/TextComparison.h"

// The mode is folded into one flag, from which Mode() rebuilds the enum value. The budget pointer
// is only stored, so a budget that is given must live as long as entries are added.
STDFileList::STDFileList(STDFileListMode mode, CpuBudget* budget)
    : keepsNonClientKinds_(mode == AllFileKinds), budget_(budget) {}

void STDFileList::Reset() {
    version_ = 0;
    sourceVersions_ = ManyVersion();
    fullSiteSize_ = 0;
    relevance_ = UStringRef<UTF8>();
    fullSiteURL_ = URL(UStringRef<UTF8>());
    diffURL_ = URL(UStringRef<UTF8>());
    items_.clear();
    // Cleared together with the epoch itself, because a header set without an epoch never calls
    // SetActionSiteEpoch and would otherwise leave the earlier list's epoch in force.
    epochIsSet_ = false;
    epoch_ = TimeObject();
    displayName_ = UStringRef<UTF8>();
}

void STDFileList::SetActionSiteEpoch(const TimeObject& epoch) {
    epoch_ = epoch;
    epochIsSet_ = true;
}

void STDFileList::AddItem(const STDFileItem& item) {
    const UStringRef<UTF8> kind = item.Type();
    // Client files pass in either mode; the two other kinds need the flag, and an unknown kind
    // fails both halves and is dropped without an error.
    const bool kept = kind == STDFileItem::ClientFileType() ||
                      (keepsNonClientKinds_ && (kind == STDFileItem::NonClientFileType() ||
                                                kind == STDFileItem::NonClientFilePathType()));
    if (!kept) return;
    items_.push_back(item);
    if (budget_ != nullptr) budget_->Balance();
}

void STDFileList::AddItem(const FileItem& file) {
    if (!file.Info().Exists()) throw FileItemError(file.Location(), 0);
    const FileName name = file.Name();
    AddItem(STDFileItem(file.Location(), name.NameURef(), file.ModificationTime(),
                        file.Info().Size(), ManyVersion(), ManyVersion()));
}

STDFileItem& STDFileList::Set(std::uint32_t index) {
    if (index >= items_.size()) throw IndexError();
    // The reference points into the vector, so a later AddItem may invalidate it. Nothing sorts
    // again after a change, and a changed name can break the order that LookupByName needs.
    return items_[index];
}

const STDFileItem* STDFileList::LookupByName(const FileName& name) const {
    // Without this return, size() - 1 would wrap round to the largest index.
    if (items_.empty()) return nullptr;
    const UStringRef<UTF8> wanted = name.NameURef();
    std::size_t lo = 0;
    std::size_t hi = items_.size() - 1;
    std::size_t mid = hi / 2;
    for (;;) {
        const long order = CompareIgnoreCase(items_[mid].Name().NameURef(), wanted);
        // When several names differ only in case, this is whichever the halving meets first, not
        // necessarily the first in the list.
        if (order == 0) return &items_[mid];
        if (order < 0) {
            if (mid == hi) return nullptr;
            lo = mid + 1;
            mid = lo + (hi - lo) / 2;
        } else {
            // Leaving here also keeps mid - 1 from wrapping below index 0. With five items and a
            // name below them all, mid goes 2, 1, 0 and the search ends.
            if (mid == lo) return nullptr;
            hi = mid - 1;
            mid = hi - (hi - lo) / 2;
        }
    }
}

const STDFileItem* STDFileList::FindByName(const FileName& name,
                                           const UStringRef<UTF8>& directory) const {
    // A plain scan, so it works in any order of items, unlike LookupByName.
    for (const STDFileItem& item : items_) {
        if (item.Name() == name && item.DirectoryPart() == directory) return &item;
    }
    return nullptr;
}

const STDFileItem* STDFileList::FindByPreHAURL(const URL& url) const {
    for (const STDFileItem& item : items_) {
        if (item.GetURL() == url) return &item;
    }
    return nullptr;
}

const STDFileItem* STDFileList::FindByPreHAURLName(const UStringRef<UTF8>& name) const {
    for (const STDFileItem& item : items_) {
        if (LastComponentName(item.GetURL()).Ref() == name) return &item;
    }
    return nullptr;
}

// STDFileList: a site file list in memory: its entries, in the order they were added (a list
// read from a file holds them ascending by name without case), and its header values. A list
// keeps either only "FILE" entries (ClientFilesOnly, as every list the agent builds) or all three
// kinds (AllFileKinds); entries of any other kind are dropped. An optional CPU budget is balanced
// after every entry kept. STDFileLoop walks a list's entries.
#pragma once

#include "agent/sites/filelist/FileListReceiver.h"
#include "agent/sites/filelist/STDFileItem.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/filelocation/FileName.h"
#include "foundation/io/fileutil/CpuBudget.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/versions/ManyVersion.h"

#include <cstdint>
#include <vector>

enum STDFileListMode { AllFileKinds = 0, ClientFilesOnly = 1 };

class STDFileList : public FileListEntryReceiver {
public:
    // `budget` may be null and is not owned.
    STDFileList(STDFileListMode mode, CpuBudget* budget);

    // Empties the list and its header values; the unique id, the mode and the budget stay.
    void Reset();
    // Removes every entry; the header values stay.
    void RemoveItems() { items_.clear(); }
    // Appends a copy when the mode keeps the item's kind, then balances the budget.
    void AddItem(const STDFileItem& item);
    // Appends a "FILE" entry for a file on disk (its location's file URL, name, time and size);
    // throws FileItemError (code 0) when the item holds no file status.
    void AddItem(const FileItem& file);
    void ReceiveFileListEntry(const STDFileItem& item) override { AddItem(item); }

    std::uint32_t Count() const { return static_cast<std::uint32_t>(items_.size()); }
    // Throws std::out_of_range at or past the count.
    const STDFileItem& operator[](std::uint32_t index) const { return items_.at(index); }
    // Throws IndexError at or past the count.
    STDFileItem& Set(std::uint32_t index);

    // Binary search by name without case; relies on the items being in that order.
    const STDFileItem* LookupByName(const FileName& name) const;
    // The first item whose name (case respected) and directory part are these.
    const STDFileItem* FindByName(const FileName& name, const UStringRef<UTF8>& directory) const;
    // The first item whose URL is this one.
    const STDFileItem* FindByPreHAURL(const URL& url) const;
    // The first item whose URL's last path component is `name` (case respected).
    const STDFileItem* FindByPreHAURLName(const UStringRef<UTF8>& name) const;

    STDFileListMode Mode() const { return keepsNonClientKinds_ ? AllFileKinds : ClientFilesOnly; }
    std::uint32_t Version() const { return version_; }
    const ManyVersion& SourceVersions() const { return sourceVersions_; }
    const URL& GetFullSiteURL() const { return fullSiteURL_; }
    const URL& GetDiffURL() const { return diffURL_; }
    std::uint64_t FullSiteSize() const { return fullSiteSize_; }
    UStringRef<UTF8> Relevance() const { return relevance_; }
    std::uint32_t UniqueId() const { return uniqueId_; }
    const TimeObject& ActionSiteEpoch() const { return epoch_; }
    bool EpochIsSet() const { return epochIsSet_; }
    UStringRef<UTF8> DisplayName() const { return displayName_; }

    void SetFullSiteURL(URL url) { fullSiteURL_ = std::move(url); }
    void SetDiffURL(URL url) { diffURL_ = std::move(url); }
    void SetVersion(std::uint32_t version) { version_ = version; }
    void SetSourceVersions(ConstManyVersionRef versions) {
        sourceVersions_ = ManyVersion(versions);
    }
    void SetFullSiteSize(std::uint64_t size) { fullSiteSize_ = size; }
    void SetRelevance(UStringRef<UTF8> text) { relevance_ = text; }
    void SetUniqueId(std::uint32_t id) { uniqueId_ = id; }
    void SetActionSiteEpoch(const TimeObject& epoch);
    void SetDisplayName(UStringRef<UTF8> text) { displayName_ = text; }

private:
    std::vector<STDFileItem> items_;
    std::uint32_t version_ = 0;
    ManyVersion sourceVersions_;
    URL fullSiteURL_;
    URL diffURL_;
    std::uint64_t fullSiteSize_ = 0;
    CopiedUString<UTF8> relevance_;
    std::uint32_t uniqueId_ = 0;
    TimeObject epoch_;
    bool epochIsSet_ = false;
    CopiedUString<UTF8> displayName_;
    bool keepsNonClientKinds_;
    CpuBudget* budget_;
};

class STDFileLoop {
public:
    explicit STDFileLoop(const STDFileList& list) : list_(list) {}

    // Read at every call: items added during the walk are visited.
    bool Unfinished() const { return index_ < list_.Count(); }
    STDFileLoop& operator++() {
        ++index_;
        return *this;
    }
    const STDFileItem& operator*() const { return list_[index_]; }
    const STDFileItem* operator->() const { return &list_[index_]; }

private:
    const STDFileList& list_;
    std::uint32_t index_ = 0;
};

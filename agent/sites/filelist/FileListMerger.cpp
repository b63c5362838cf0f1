// The merge of the leaf lists of one file list file.
#include "agent/sites/filelist/FileListMerger.h"

#include "agent/sites/filelist/FileListErrors.h"
#include "foundation/text/textops/TextComparison.h"

#include <algorithm>
#include <iterator>

bool FileItemNameIsLess(const STDFileItem& a, const STDFileItem& b) {
    return CompareIgnoreCase(a.Name().NameURef(), b.Name().NameURef()) < 0;
}

void FileListMerger::Reset() {
    mergedVersions_ = ManyVersion();
    leafVersions_ = ManyVersion();
    leafNotOlder_ = false;
    mergedHeaders_.Clear();
    previous_.clear();
    merged_.clear();
}

void FileListMerger::Start(const FileListHeaderSet& headers) {
    previous_ = std::move(merged_);
    merged_.clear();
    mergedVersions_ = mergedHeaders_.SourceVersions();
    leafVersions_ = headers.SourceVersions();
    leafNotOlder_ = mergedVersions_.Ref() <= leafVersions_.Ref();
    if (mergedVersions_.Ref() == ManyVersion().Ref()) {
        mergedHeaders_ = headers;
        return;
    }
    mergedHeaders_.SetSourceVersions(Sup(mergedVersions_, leafVersions_));
    if (leafNotOlder_) mergedHeaders_.SetVersion(headers.Version());
}

const STDFileItem* FileListMerger::PreviousNamed(const STDFileItem& item) const {
    auto [first, last] =
        std::equal_range(previous_.begin(), previous_.end(), item, FileItemNameIsLess);
    for (; first != last; ++first) {
        if (first->Name() == item.Name()) return &*first;
    }
    return nullptr;
}

void FileListMerger::ReceiveFileListEntry(const STDFileItem& item) {
    const ManyVersion& modified = item.ModificationVersions();
    if (!Dominates(leafVersions_, modified)) return;
    if (!Dominates(modified, item.CreationVersions())) return;
    const STDFileItem* previous = PreviousNamed(item);
    if (previous == nullptr) {
        if (!StrictlyDominates(mergedVersions_, modified)) merged_.push_back(item);
        return;
    }
    // f: the merged list already knew this state of the file; g: the leaf knew the merged copy.
    const bool f = Dominates(mergedVersions_, modified);
    const bool g = Dominates(leafVersions_, previous->ModificationVersions());
    const bool keepPrevious = leafNotOlder_ ? (f && !g) : (!g || f);
    merged_.push_back(keepPrevious ? *previous : item);
}

void FileListMerger::RequireDistinctFileNames() const {
    const UStringRef<UTF8> kept = STDFileItem::ClientFileType();
    // The merged entries are in name order without case: equal names lie in one run.
    for (auto run = merged_.begin(); run != merged_.end();) {
        auto end = run;
        while (end != merged_.end() && !FileItemNameIsLess(*run, *end))
            ++end;
        for (auto a = run; a != end; ++a) {
            if (a->Type() != kept) continue;
            for (auto b = a + 1; b != end; ++b) {
                if (b->Type() == kept && b->Name() == a->Name())
                    throw BadFileListEntry(QuotedEntryName(a->Name().NameURef()) +
                                           " is named more than once");
            }
        }
        run = end;
    }
}

void FileListMerger::ReceiveEnd() {
    std::sort(merged_.begin(), merged_.end(), FileItemNameIsLess);
    const auto listed = static_cast<std::ptrdiff_t>(merged_.size());
    auto cursor = merged_.begin();
    for (const STDFileItem& previous : previous_) {
        const auto listedEnd = merged_.begin() + listed;
        while (cursor != listedEnd && FileItemNameIsLess(*cursor, previous))
            ++cursor;
        // Entries of one name without case may be several; look at each of them.
        bool present = false;
        for (auto same = cursor; same != listedEnd && !FileItemNameIsLess(previous, *same);
             ++same) {
            if (same->Name() == previous.Name()) {
                present = true;
                break;
            }
        }
        if (!present && !StrictlyDominates(leafVersions_, previous.ModificationVersions())) {
            const auto offset = cursor - merged_.begin();
            merged_.push_back(previous);
            cursor = merged_.begin() + offset;
        }
    }
    const auto middle = merged_.begin() + listed;
    std::sort(middle, merged_.end(), FileItemNameIsLess);
    std::inplace_merge(merged_.begin(), middle, merged_.end(), FileItemNameIsLess);
}

void FileListMerger::PutMergedFileList(FileListReceiver& receiver) const {
    RequireDistinctFileNames();
    receiver.Start(mergedHeaders_);
    for (const STDFileItem& item : merged_)
        receiver.ReceiveFileListEntry(item);
    receiver.ReceiveEnd();
}
